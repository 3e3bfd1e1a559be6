// Reaps the service's own children that nobody follows any more: the first
// process of a launch whose record was let go while that process still ran.
// Without it each of them would stay a zombie once it ended.
#pragma once

#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

class ChildReaper {
 public:
  ChildReaper();
  // Stops the reaping thread; a child still running then is left to init,
  // which reaps it once the service has gone.
  ~ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

  // Takes over the pidfd of one of the service's own children and reaps that
  // child once it ends, on a thread of its own: the caller never waits.
  void Adopt(ScopedFd pidfd);

 private:
  void Run();
  void Wake();

  std::mutex mutex_;
  std::vector<ScopedFd> children_;  // guarded by mutex_
  bool stopping_ = false;           // guarded by mutex_
  ScopedFd wake_;                   // an eventfd that interrupts the thread's poll
  std::thread thread_;              // started with the first adopted child
};

// waitid on the child `pidfd` refers to, with WEXITED | WNOHANG and
// `extraOptions` (WNOWAIT, say), retried when a signal interrupts it: 0 and
// `info` filled (si_pid 0 while the child runs), or -1 with errno set.
int WaitPidfd(int pidfd, siginfo_t& info, int extraOptions);

// Reaps the child `pidfd` refers to when it has ended; true when it had.
// Never waits.
bool ReapIfEnded(int pidfd);

}  // namespace platform::posix
