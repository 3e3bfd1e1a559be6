/*
 * Gives a started process a systemd scope under its user's slice and finds that scope again later
 * by its name. Place asks the bus for the scope, then watches the process's cgroup file until the
 * move shows, and returns the cgroup's folder. FindPopulated needs only the entry name: it
 * rebuilds the prefix that Place used and searches the user slices, so the escaping must give the
 * same text in both. An empty string means no scope in both.
 */
#include "launch_scopes.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

#include "launched_program.h"
#include "scoped_fd.h"

namespace platform::posix {
namespace {

// Leaves room within the 255 bytes of a file name, since the unit name is also the cgroup's
// folder: a cut name takes 200 + 1 + 16 characters, and the prefix, pid and suffix come on top.
constexpr std::size_t kMaxEscapedName = 200;
constexpr std::chrono::milliseconds kPlacementBound{2000};
constexpr std::chrono::milliseconds kPlacementPoll{2};

// A dash is not kept, so the dashes ScopeUnitPrefix adds stay unambiguous: the prefix "vessik-a-"
// cannot match a unit of entry "a-1", which starts "vessik-a\x2d1-".
bool KeptInUnitName(char c, std::size_t at) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '_' || (c == '.' && at > 0);
}

std::string Escaped(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a negative char would shift to a negative index into kHex.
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

// FNV-1a: a stable stand-in for the cut part of a long name.
std::string Hash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  static const char kHex[] = "0123456789abcdef";
  std::string digits;
  for (int shift = 60; shift >= 0; shift -= 4) digits += kHex[(hash >> shift) & 0xF];
  return digits;
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string ReadLineStartingWith(const std::string& path, const std::string& start) {
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(start)) return line.substr(start.size());
  }
  return std::string();
}

}  // namespace

std::string ScopeUnitPrefix(const std::string& entryName) {
  std::string escaped = Escaped(entryName);
  // The cut may fall inside an escape, which does no harm as nothing here decodes the name. The
  // hash covers the whole unescaped name, so long names that share their first 200 characters
  // still differ.
  if (escaped.size() > kMaxEscapedName) escaped = escaped.substr(0, kMaxEscapedName) + "_" + Hash(entryName);
  return "vessik-" + escaped + "-";
}

std::string ScopeUnitName(const std::string& entryName, pid_t pid) {
  return ScopeUnitPrefix(entryName) + std::to_string(pid) + ".scope";
}

LaunchScopes::LaunchScopes(EventLog& log, std::string source, std::string cgroupRoot,
                           std::string procRoot)
    : log_(log), source_(std::move(source)), cgroupRoot_(std::move(cgroupRoot)),
      procRoot_(std::move(procRoot)) {}

// Where the unified hierarchy is: the cgroup root itself on a machine with
// cgroup v2 only, its "unified" folder on a hybrid one.
std::string LaunchScopes::UnifiedRoot() const {
  struct stat info {};
  if (::stat((cgroupRoot_ + "/cgroup.controllers").c_str(), &info) == 0) return cgroupRoot_;
  return cgroupRoot_ + "/unified";
}

std::string LaunchScopes::Place(SdBus& bus, const std::string& entryName, uid_t uid, pid_t pid) {
  const std::string unit = ScopeUnitName(entryName, pid);
  const std::string slice = "user-" + std::to_string(uid) + ".slice";
  std::string problem = bus.StartScope(unit, slice, "Vessik: " + entryName, pid);
  if (problem.empty()) {
    const std::string folder = WaitUntilInScope(pid, unit);
    if (!folder.empty()) return folder;
    problem = "the program did not arrive in " + unit;
  }
  SayOnce(problem);
  return std::string();
}

// systemd moves the process when the scope's start job runs; the process
// waits (still as root) until then, so it is polled for, with a bound.
std::string LaunchScopes::WaitUntilInScope(pid_t pid, const std::string& unit) const {
  const std::string cgroupFile = procRoot_ + "/" + std::to_string(pid) + "/cgroup";
  const auto deadline = std::chrono::steady_clock::now() + kPlacementBound;
  // A process that has ended has no cgroup file, so its path reads as empty and the full bound
  // passes before the empty result.
  do {
    const std::string path = ReadLineStartingWith(cgroupFile, "0::");
    // The slash makes the unit match as a whole last path component.
    if (path.ends_with("/" + unit)) return UnifiedRoot() + path;
    std::this_thread::sleep_for(kPlacementPoll);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::string();
}

void LaunchScopes::SayOnce(const std::string& problem) {
  // Later problems are dropped even when their text differs.
  if (said_) return;
  said_ = true;
  log_.ReportError(source_, "Started programs cannot be given scopes of their own (" + problem +
                                "); each is followed by its first process instead.");
}

std::string LaunchScopes::FindPopulated(const std::string& entryName) const {
  const std::string prefix = ScopeUnitPrefix(entryName);
  const std::string users = UnifiedRoot() + "/user.slice";
  const ScopedDir slices(::opendir(users.c_str()));
  if (!slices) return std::string();
  while (const dirent* slice = ::readdir(slices.Get())) {
    const std::string sliceName = slice->d_name;
    if (!sliceName.starts_with("user-") || !sliceName.ends_with(".slice")) continue;
    const std::string sliceFolder = users + "/" + sliceName;
    const ScopedDir scopes(::opendir(sliceFolder.c_str()));
    if (!scopes) continue;
    while (const dirent* scope = ::readdir(scopes.Get())) {
      const std::string name = scope->d_name;
      if (!name.starts_with(prefix) || !name.ends_with(".scope")) continue;
      // 6 is the length of ".scope": "vessik-app-1234.scope" has 21 characters and its prefix 11,
      // which leaves the 4 of "1234".
      const std::string pid = name.substr(prefix.size(), name.size() - prefix.size() - 6);
      const std::string folder = sliceFolder + "/" + name;
      // A scope whose processes have all gone is passed over, and the search goes on.
      if (IsDigits(pid) && CgroupPopulated(folder)) return folder;
    }
  }
  return std::string();
}

}  // namespace platform::posix
