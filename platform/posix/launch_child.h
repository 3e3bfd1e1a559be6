// The forked side of a detached launch. Runs between fork and exec of a
// process that may have had other threads, so it uses only async-signal-safe
// calls on data prepared before the fork.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform::posix {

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
  int maxFd = 1024;   // highest descriptor that may be open, for old kernels
  int reportFd = -1;  // close-on-exec; receives the errno of a failed step
};

// Forks the program's process and exits; the fork's errno goes to the report.
[[noreturn]] void RunIntermediate(const ChildPlan& plan);

}  // namespace platform::posix
