// The keeper of a launch that no cgroup follows: a root process, the
// service's own child, that forks the launch's first process and is the
// subreaper of everything the launch starts. Whatever the program leaves
// behind, a daemon that left its session included, is reparented to the
// keeper, so the launch lives exactly as long as the keeper has children.
// Runs after a fork of a process that may have had other threads: only
// async-signal-safe calls.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace platform::posix {

// What the keeper tells the service, in order: the first process's pid, then
// its wait status once it has ended.
struct KeeperReport {
  enum Kind : std::int32_t { kFirstPid = 1, kFirstEnded = 2 };
  std::int32_t kind = 0;
  std::int32_t value = 0;
};

struct KeeperPlan {
  int reportFd = -1;  // write end of the service's pipe for KeeperReport records
  int nullFd = -1;    // /dev/null, for the keeper's standard streams
  int maxFd = 1024;   // highest descriptor that may be open, for old kernels
};

// Makes this process a subreaper and forks the first process. Returns 0 in
// the first process, which goes on to run the program, or the errno of the
// step that failed; in the keeper it never returns: the keeper reports the
// first process, reaps every child it gets and exits once none is left.
int SplitOffFirstProcess(const KeeperPlan& plan);

}  // namespace platform::posix
