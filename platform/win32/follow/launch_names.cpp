#include "platform/win32/follow/launch_names.h"

#include "platform/fnv1a.h"

#include "platform/service_names.h"

namespace platform::win32 {
namespace {

constexpr char kRecordSuffix[] = ".launch";
constexpr std::size_t kLongestRecordName = 200;
constexpr char kHex[] = "0123456789ABCDEF";
// "%~" and 16 hex digits.
constexpr std::size_t kDigestLength = 18;

bool KeptInJobName(unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '%' && byte != '\\'; }

bool KeptInFileName(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
}

void AppendHex(std::string& out, std::uint64_t value, int digits) { AppendHexDigits(out, value, digits, kHex); }

// `prefix` and the entry name escaped where `kept` says no, at most `room`
// characters; a longer one is cut (never inside an escape) and ends in the
// digest.
std::string Encoded(const std::string& prefix, const std::string& entryName, bool (*kept)(unsigned char),
                    std::size_t room) {
  std::string name = prefix;
  for (const char c : entryName) {
    const auto byte = static_cast<unsigned char>(c);
    if (kept(byte)) {
      name += c;
    } else {
      name += '%';
      AppendHex(name, byte, 2);
    }
  }
  if (name.size() <= room) return name;
  std::size_t keep = room - kDigestLength;
  if (name[keep - 1] == '%') keep -= 1;
  else if (name[keep - 2] == '%') keep -= 2;
  name.resize(keep);
  // The digest of the whole name: the part that does not fit still tells
  // two names apart.
  name += "%~";
  AppendHex(name, Fnv1a64(entryName), 16);
  return name;
}

}  // namespace

std::string LaunchJobName(const std::string& entryName, std::uint32_t session, std::uint64_t tag) {
  std::string suffix = "%@" + std::to_string(session) + "-";
  AppendHex(suffix, tag, 16);
  return Encoded(std::string(kServiceName) + "-", entryName, KeptInJobName, kLongestJobName - suffix.size()) + suffix;
}

std::string LaunchRecordFileName(const std::string& entryName) {
  constexpr std::size_t room = kLongestRecordName - (sizeof kRecordSuffix - 1);
  return Encoded("", entryName, KeptInFileName, room) + kRecordSuffix;
}

}  // namespace platform::win32
