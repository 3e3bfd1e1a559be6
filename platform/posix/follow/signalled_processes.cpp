/*
 * Keeps one pidfd for each pid it has signalled and answers later questions by polling those
 * descriptors. Entries of ended processes stay in the map, so Remaining and Holds poll each time
 * instead of trusting an entry's presence.
 */
#include "platform/posix/follow/signalled_processes.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix {
namespace {

// A pidfd turns readable once its process has ended.
bool Ended(int pidfd) {
  pollfd ended{pidfd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&ended, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

bool Send(int pidfd, int signal) {
  return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

}  // namespace

bool SignalledProcesses::Signal(pid_t pid, int signal, const std::function<bool(pid_t)>& belongs) {
  if (pid <= 1) return false;
  if (Holds(pid)) return Send(pidfds_.at(pid).Get(), signal);
  // An ended entry fails Holds too, so a reused pid gets here and must pass the check as a new
  // process.
  ScopedFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!pidfd || !belongs(pid) || !Send(pidfd.Get(), signal)) return false;
  // Kept only after a successful send; this replaces an ended process's entry under the same pid.
  pidfds_[pid] = std::move(pidfd);
  return true;
}

void SignalledProcesses::SignalAll(int signal, pid_t except) {
  for (const auto& [pid, pidfd] : pidfds_) {
    if (pid != except && !Ended(pidfd.Get())) Send(pidfd.Get(), signal);
  }
}

bool SignalledProcesses::Holds(pid_t pid) const {
  const auto held = pidfds_.find(pid);
  return held != pidfds_.end() && !Ended(held->second.Get());
}

std::uint32_t SignalledProcesses::Remaining() const {
  std::uint32_t remaining = 0;
  for (const auto& [pid, pidfd] : pidfds_) if (!Ended(pidfd.Get())) ++remaining;
  return remaining;
}

}  // namespace platform::posix
