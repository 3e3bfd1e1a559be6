/*
 * Parses the texts of /proc and reads its small files for the process code. The stat helpers build
 * on each other: StatField finds a field, StatNumber converts it, and StatShowsEnded and
 * StatShowsNoExecutable judge the results. A missing field comes back as an empty view or 0, so
 * malformed input needs no separate error path. The readers take a folder descriptor, so one open
 * /proc serves many relative paths.
 */
#include "platform/posix/processes/proc_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>

#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {
namespace {

std::string Capped(std::string_view name) {
  return std::string(name.substr(0, kMaxProcessName));
}

}  // namespace

ExeImage ImageFromExeLink(std::string_view target) {
  constexpr std::string_view kDeleted = " (deleted)";
  // A target consisting of the suffix alone is left as it is, since removing it would leave no
  // name.
  if (target.size() > kDeleted.size() && target.substr(target.size() - kDeleted.size()) == kDeleted) {
    target.remove_suffix(kDeleted.size());
    return ExeImage{target, true};
  }
  return ExeImage{target, false};
}

std::string NameFromCmdline(std::string_view cmdline) {
  // Without a zero byte find() gives npos, and substr() then takes the whole text as the first
  // argument.
  std::string_view first = cmdline.substr(0, cmdline.find('\0'));
  std::string_view::size_type slash = first.rfind('/');
  if (slash != std::string_view::npos) first.remove_prefix(slash + 1);
  return Capped(first);
}

std::string NameFromStat(std::string_view stat) {
  std::string_view::size_type open = stat.find('(');
  std::string_view::size_type close = stat.rfind(')');
  // Checking the order too keeps the length below from wrapping around when ')' comes before '('.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return Capped(stat.substr(open + 1, close - open - 1));
}

std::string_view StatField(std::string_view stat, int index) {
  const std::string_view::size_type close = stat.rfind(')');
  if (close == std::string_view::npos || close + 2 >= stat.size()) return {};
  // The command name may hold blanks and parentheses, so fields are counted from behind the last
  // ')'. In "7 (a b) S 1 7", index 1 skips "S " and returns "1".
  std::string_view fields = stat.substr(close + 2);
  for (int skip = 0; skip < index; ++skip) {
    const std::string_view::size_type blank = fields.find(' ');
    if (blank == std::string_view::npos) return {};
    fields.remove_prefix(blank + 1);
  }
  // The line feed ends the last field of the line, which no blank follows.
  return fields.substr(0, fields.find_first_of(" \n"));
}

unsigned long long StatNumber(std::string_view stat, int index) {
  const std::string_view digits = StatField(stat, index);
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole field must be digits that fit: "12x" stops early, "-1" does not parse as unsigned
  // and a too large number reports an error, so each gives 0. Callers cannot tell these from a
  // real 0.
  return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

bool StatShowsEnded(std::string_view stat) {
  const std::string_view state = StatField(stat, 0);
  return state == "Z" || state == "X";
}

bool StatShowsNoExecutable(std::string_view stat) {
  constexpr unsigned long kKernelThread = 0x00200000;  // PF_KTHREAD
  if (StatShowsEnded(stat)) return true;
  // Missing flags read as 0, so such a process counts as having an executable.
  return (StatNumber(stat, 6) & kKernelThread) != 0;  // the flags
}

bool ReadSmallFile(int folder, const char* relative, std::string& text) {
  const ScopedFd fd(::openat(folder, relative, O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  std::array<char, 4096> buffer;
  ssize_t got;
  do {
    got = ::read(fd.Get(), buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) return false;
  // Replaces the old content only after a successful read; on failure `text` is unchanged.
  text.assign(buffer.data(), static_cast<std::size_t>(got));
  return true;
}

bool ReadWholeFile(int folder, const char* relative, std::string& text) {
  const ScopedFd fd(::openat(folder, relative, O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  // Cleared once the file is open, so a failed open leaves `text` alone, while a later read error
  // leaves it with the part read so far.
  text.clear();
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t got = ::read(fd.Get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // Only a read of zero bytes marks the end; a short read just continues the loop.
    if (got == 0) return true;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

void AppendPids(std::string_view list, std::vector<pid_t>& pids) {
  const char* at = list.data();
  const char* const end = list.data() + list.size();
  while (at < end) {
    pid_t pid = 0;
    const auto [next, error] = std::from_chars(at, end, pid);
    if (error == std::errc() && pid > 0) pids.push_back(pid);
    // For "12 34\n" the first parse stops at the blank and this step lands on '3'. On an
    // unreadable character `next` equals `at`, so the step also guarantees progress.
    at = next + 1;  // past the separator after each pid, or the character it could not read
  }
}

}  // namespace platform::posix
