#include "platform/win32/console/job_name.h"

#include <cstdint>

namespace platform::win32 {
namespace {

constexpr char kPrefix[] = "SVessik-";
// Object names hold at most MAX_PATH characters, the closing zero included.
constexpr std::size_t kLongestName = 259;
constexpr char kHex[] = "0123456789ABCDEF";

bool KeptAsIs(unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '%' && byte != '\\'; }

// FNV-1a over the whole name: the part of a long name that does not fit
// still tells two names apart.
std::uint64_t Digest(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::string JobName(const std::string& entryName) {
  std::string name = kPrefix;
  for (const char c : entryName) {
    const auto byte = static_cast<unsigned char>(c);
    if (KeptAsIs(byte)) {
      name += c;
    } else {
      name += '%';
      name += kHex[byte >> 4];
      name += kHex[byte & 0x0F];
    }
  }
  if (name.size() <= kLongestName) return name;
  // Room for "%~" and 16 hex digits; an escape is not cut in half.
  std::size_t keep = kLongestName - 18;
  if (name[keep - 1] == '%') keep -= 1;
  else if (name[keep - 2] == '%') keep -= 2;
  name.resize(keep);
  name += "%~";
  const std::uint64_t digest = Digest(entryName);
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(digest >> shift) & 0x0F];
  return name;
}

}  // namespace platform::win32
