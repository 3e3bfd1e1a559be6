// Starting a program detached from the service, as another user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

// The descriptor on which a program finds the one descriptor the service
// hands it (DetachedLaunch::inheritedFd).
constexpr int kInheritedFd = 3;

struct DetachedLaunch {
  // The program's arguments, the program token first.
  std::vector<std::string> argv;
  // The program file, run with execve as it is: never searched for.
  std::string program;
  // The whole environment, "NAME=value" each.
  std::vector<std::string> environment;
  // Adds WATCHDOG_PID=<the pid of the process that runs the program> to it,
  // as the watchdog protocol wants it (the keeper's child under a keeper).
  bool tellsWatchdogPid = false;
  // Changed to before the exec; nullopt keeps the service's own.
  std::optional<std::string> workingDirectory;
  // The identity the program runs as.
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  // Standard output and error of the program; -1: /dev/null. Not taken over.
  int outputFd = -1;
  // Handed to the program as descriptor kInheritedFd; -1: none. Not taken
  // over. Every other descriptor of the service is closed at the exec.
  int inheritedFd = -1;
  // The command line of the launch's keeper, if it gets one (KeeperTitle).
  std::string keeperTitle;
};

struct LaunchResult {
  // 0 when the program's process was created (its exec succeeded, or had not
  // failed within the bound), else the errno of the step that failed.
  int error = 0;
  pid_t pid = -1;  // the child, when one was forked
  ScopedFd pidfd;  // of the child; invalid where pidfds are not
  // Under a keeper, `pid` is the keeper's: the first process's pid (-1 when
  // not known), and the keeper's KeeperReport pipe (non-blocking).
  pid_t firstPid = -1;
  ScopedFd keeperReports;
};

// What the waiting process does: run the program itself (a cgroup follows
// the launch), or become the launch's keeper (launch_keeper.h) and run it in
// a child.
enum class Following { ByCgroup, ByKeeper };

// Called with the new process's identifier while that process waits, still
// as root and so out of the console user's reach, before it sets anything
// up; the program runs only after this returns.
using BeforeProgramRuns = std::function<Following(pid_t pid)>;

// Starts the program in a session of its own, with default signal handling,
// an empty signal mask, umask 022, the soft resource limits of a login,
// standard input from /dev/null, no descriptor of the service, the identity
// of `launch` (which it cannot leave again) and its working directory and
// environment. The program's process (or its keeper) is the service's own
// child, so how it ends can be read through `pidfd`: the caller owns it and
// must reap the child (also when `error` is set and a pid was given). No wait on the
// program is unbounded: once the program's process is the user's, its
// report is awaited for about a second.
LaunchResult LaunchDetached(const DetachedLaunch& launch, const BeforeProgramRuns& beforeRuns);

}  // namespace platform::posix
