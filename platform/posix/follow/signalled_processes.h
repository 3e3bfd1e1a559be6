// The processes the service signals to end a launch, each held by a pidfd
// from the moment it was found to belong to the launch: a signal goes through
// the pidfd, so a pid that has since been given to another process is never
// signalled, and whether each has ended is asked of the pidfd, not the pid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>

#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

class SignalledProcesses {
 public:
  // Sends `signal` to process `pid` when `belongs(pid)` holds once its pidfd
  // is open: a process that is still there when the check passes is the one
  // the pidfd names. A process held before is signalled through its pidfd
  // again without a new check. False when nothing was signalled (it does not
  // belong, or has gone).
  bool Signal(pid_t pid, int signal, const std::function<bool(pid_t)>& belongs);
  // Sends `signal` to every held process that has not ended but `except`.
  void SignalAll(int signal, pid_t except = 0);
  // True when `pid` is held and has not ended.
  bool Holds(pid_t pid) const;
  // True before the first process is signalled.
  bool Empty() const { return pidfds_.empty(); }
  // How many held processes have not ended yet.
  std::uint32_t Remaining() const;

 private:
  std::map<pid_t, ScopedFd> pidfds_;
};

}  // namespace platform::posix
