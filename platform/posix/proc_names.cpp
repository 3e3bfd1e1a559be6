/*
 * Extracts process names from texts and link targets of /proc, and tells from a stat line whether
 * the process lacks an executable. The functions keep no state and read no files themselves. Names
 * from a command line or stat line are cut to kMaxProcessName, an exe link's path is not.
 */
#include "proc_names.h"

namespace platform::posix {
namespace {

std::string Capped(std::string_view name) {
  return std::string(name.substr(0, kMaxProcessName));
}

}  // namespace

ExeImage ImageFromExeLink(std::string_view target) {
  constexpr std::string_view kDeleted = " (deleted)";
  // Strictly longer than the suffix, so a target that is nothing but " (deleted)" is kept and does
  // not become empty.
  if (target.size() > kDeleted.size() && target.substr(target.size() - kDeleted.size()) == kDeleted) {
    target.remove_suffix(kDeleted.size());
    return ExeImage{target, true};
  }
  return ExeImage{target, false};
}

std::string NameFromCmdline(std::string_view cmdline) {
  std::string_view first = cmdline.substr(0, cmdline.find('\0'));
  std::string_view::size_type slash = first.rfind('/');
  if (slash != std::string_view::npos) first.remove_prefix(slash + 1);
  return Capped(first);
}

std::string NameFromStat(std::string_view stat) {
  std::string_view::size_type open = stat.find('(');
  // The last ')' counts because a command name may contain parentheses itself: "7 (a (b)) S" gives
  // "a (b)".
  std::string_view::size_type close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return Capped(stat.substr(open + 1, close - open - 1));
}

bool StatShowsNoExecutable(std::string_view stat) {
  constexpr unsigned long kKernelThread = 0x00200000;  // PF_KTHREAD
  std::string_view::size_type close = stat.rfind(')');
  if (close == std::string_view::npos || close + 2 >= stat.size()) return false;
  // Starting after the last ')' and a blank keeps blanks inside the command name from shifting the
  // fields.
  std::string_view fields = stat.substr(close + 2);  // state, ppid, pgrp, ...
  char state = fields.front();
  if (state == 'Z' || state == 'X') return true;
  for (int skip = 0; skip < 6; ++skip) {  // up to the flags, the seventh field
    std::string_view::size_type blank = fields.find(' ');
    if (blank == std::string_view::npos) return false;
    fields.remove_prefix(blank + 1);
  }
  unsigned long flags = 0;
  // In "S 1 7 7 0 -1 2129984 0" six skips lead to 2129984, which is 0x208040 and has the kernel
  // thread bit set.
  for (char c : fields.substr(0, fields.find(' '))) {
    if (c < '0' || c > '9') return false;
    flags = flags * 10 + static_cast<unsigned long>(c - '0');
  }
  return (flags & kKernelThread) != 0;
}

}  // namespace platform::posix
