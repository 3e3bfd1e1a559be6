// The keeper of a launch that no cgroup follows: a root process, the
// service's own child, that forks the launch's first process and is the
// subreaper of everything the launch starts. Whatever the program leaves
// behind, a daemon that left its session included, is reparented to the
// keeper, so a launch whose first process handed over (exited 0) lives
// exactly as long as the keeper has children. A first process that ended
// any other way ends the launch: the keeper reports it and exits at once,
// leaving what the launch left to init, so nothing of an ended launch stays
// with the service. A running keeper whose first process has gone has
// therefore always been handed over, which a restarted service relies on.
// The keeper is named "vessik-keeper", so that name-based tools do not take
// it for the service. Runs after a fork of a process that may have had other
// threads: only async-signal-safe calls.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::posix {

// What the keeper tells the service, in order: the first process's pid; for
// a first process that did not exit 0, how many children the keeper still
// had (the launch's leftovers); then the first process's wait status once it
// has ended.
struct KeeperReport {
  enum Kind : std::int32_t { kFirstPid = 1, kFirstEnded = 2, kLeftovers = 3 };
  std::int32_t kind = 0;
  std::int32_t value = 0;
};

// Where this process's command line and environment lie in its memory, as
// /proc/self/stat tells them (all 0 when it does not).
struct ArgumentArea {
  unsigned long argStart = 0, argEnd = 0, envStart = 0, envEnd = 0;
};
// Read before the fork: the keeper, a copy of the service, has its own.
ArgumentArea OwnArgumentArea();

// The keeper's command line, made before the fork.
struct KeeperName {
  const char* title = nullptr;  // KeeperTitle's text
  std::size_t size = 0;         // with its closing zero byte
  ArgumentArea area;            // the service's, where the title is written when the kernel refuses to move it
};

struct KeeperPlan {
  int reportFd = -1;  // write end of the service's pipe for KeeperReport records
  int nullFd = -1;    // /dev/null, for the keeper's standard streams
  int maxFd = 1024;   // highest descriptor that may be open, for old kernels
  const KeeperName* name = nullptr;  // nullptr: the keeper keeps the service's command line
};

// The keeper's command line for the entry `entryName`:
// "vessik-keeper [<entry>]".
std::string KeeperTitle(const std::string& entryName);

// Makes this process a subreaper and forks the first process. Returns 0 in
// the first process, which goes on to run the program, or the errno of the
// step that failed; in the keeper it never returns: the keeper reports the
// first process, reaps every child it gets and exits once none is left.
int SplitOffFirstProcess(const KeeperPlan& plan);

}  // namespace platform::posix
