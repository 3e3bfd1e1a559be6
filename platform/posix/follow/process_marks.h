// A process told apart from a later one with the same pid by its start, as
// /proc/<pid>/stat gives it: what a record of a launch keeps of its
// processes, since pids alone are reused.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::posix {

struct ProcessMark {
  pid_t pid = 0;                     // 0: not known
  unsigned long long startTime = 0;  // in clock ticks since boot
  bool operator==(const ProcessMark&) const = default;
};

// Process `pid` with its start, whether it runs or has ended unreaped; pid 0
// when there is no such process.
ProcessMark MarkOf(const std::string& procRoot, pid_t pid);

// True while the process the mark names runs: it is there, has not ended,
// and started when the mark says.
bool RunsAsMarked(const std::string& procRoot, const ProcessMark& mark);

}  // namespace platform::posix
