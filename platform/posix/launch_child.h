// The forked side of a detached launch. Runs between fork and exec of a
// process that may have had other threads, so it uses only async-signal-safe
// calls on data prepared before the fork.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace platform::posix {

// What the children tell the service through the report pipe.
struct ChildReport {
  enum Kind : std::int32_t { kProgramPid = 1, kFailed = 2 };
  std::int32_t kind = 0;
  std::int32_t value = 0;  // the program's pid, or the errno of the failed step
};

struct ChildPlan {
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  char* const* candidates = nullptr;    // execve paths, null-terminated
  const char* workingDirectory = nullptr;  // nullptr: keep
  uid_t uid = 0;
  gid_t gid = 0;
  const gid_t* groups = nullptr;
  std::size_t groupCount = 0;
  int stdinFd = -1;
  int outputFd = -1;  // standard output and error
  int maxFd = 1024;   // highest descriptor that may be open, for old kernels
  int reportFd = -1;  // close-on-exec; receives ChildReport records
  int goFd = -1;      // read end: one byte lets the program run, end of file stops it
  int goWriteFd = -1; // the service's end, closed in the program's process
};

// Forks the program's process, reports its pid and exits; a failed fork's
// errno goes to the report instead.
[[noreturn]] void RunIntermediate(const ChildPlan& plan);

}  // namespace platform::posix
