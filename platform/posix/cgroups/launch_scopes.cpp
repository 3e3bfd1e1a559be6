/*
 * Names a systemd scope after the entry and pid, has systemd create it around the process, and
 * waits until the process is in it. Place builds the unit name, hands it to SdBus::StartScope and
 * then polls the process's cgroup path, because the bus call can return before the move is done.
 * The name depends on nothing but the entry and pid, so an entry's cgroups can be found again by
 * prefix.
 */
#include "platform/posix/cgroups/launch_scopes.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/fnv1a.h"
#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/cgroups/cgroup_files.h"
#include "texts/service_texts.h"

namespace platform::posix {
namespace {

constexpr std::size_t kMaxEscapedName = 200;
constexpr std::chrono::milliseconds kPlacementBound{2000};
constexpr std::chrono::milliseconds kPlacementPoll{2};

// '-' is not kept, so entry "a" has the prefix "vessik-a-" and "a-1" has "vessik-a\x2d1-": neither
// prefix matches the other's names.
bool KeptInUnitName(char c, std::size_t at) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '_' || (c == '.' && at > 0);
}

std::string Escaped(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Made unsigned first, since a negative char would give a wrong index into kHex.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (KeptInUnitName(text[i], i)) {
      escaped += text[i];
    } else {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

// A stable stand-in for the cut part of a long name.
std::string Hash(const std::string& text) {
  std::string digits;
  AppendHexDigits(digits, Fnv1a64(text), 16, "0123456789abcdef");
  return digits;
}

}  // namespace

std::string ScopeUnitPrefix(const std::string& entryName) {
  std::string escaped = Escaped(entryName);
  // The longest name is 7 for "vessik-", 200, '_', 16 hash digits, '-' and 6 for ".scope": 231
  // plus the pid's digits. Hashing the whole name keeps apart long names that share their first
  // 200 bytes.
  if (escaped.size() > kMaxEscapedName) escaped = escaped.substr(0, kMaxEscapedName) + "_" + Hash(entryName);
  return "vessik-" + escaped + "-";
}

std::string ScopeUnitName(const std::string& entryName, pid_t pid) {
  return ScopeUnitPrefix(entryName) + std::to_string(pid) + ".scope";
}

LaunchScopes::LaunchScopes(std::string cgroupRoot, std::string procRoot)
    : cgroupRoot_(std::move(cgroupRoot)), procRoot_(std::move(procRoot)) {}

std::string LaunchScopes::Place(SdBus& bus, const std::string& entryName, uid_t uid, pid_t pid,
                                std::string& problem) const {
  const std::string unit = ScopeUnitName(entryName, pid);
  const std::string slice = "user-" + std::to_string(uid) + ".slice";
  problem = bus.StartScope(unit, slice, "Vessik: " + entryName, pid);
  if (!problem.empty()) return {};
  std::string path = WaitUntilInScope(pid, unit);
  if (path.empty()) problem = texts::ProgramNotInScope(unit);
  return path;
}

// systemd moves the process when the scope's start job runs; the process
// waits (still as root) until then, so it is polled for, with a bound.
std::string LaunchScopes::WaitUntilInScope(pid_t pid, const std::string& unit) const {
  const auto deadline = std::chrono::steady_clock::now() + kPlacementBound;
  do {
    const std::string path = CgroupPathOf(procRoot_, pid);
    // The slash makes the whole last component match, not just its ending.
    if (path.ends_with("/" + unit)) return path;
    std::this_thread::sleep_for(kPlacementPoll);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::string();
}

}  // namespace platform::posix
