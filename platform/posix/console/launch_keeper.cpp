#include "platform/posix/console/launch_keeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix {
namespace {

void Tell(int fd, KeeperReport::Kind kind, int value) {
  const KeeperReport report{kind, value};
  ssize_t written;
  do {
    written = ::write(fd, &report, sizeof report);
  } while (written < 0 && errno == EINTR);
  // EPIPE: the service that launched it has gone; the keeper keeps reaping.
}

// Closes descriptors `first` to `last`; where the kernel has no close_range,
// only up to `maxFd`.
void CloseRange(unsigned first, unsigned last, int maxFd) {
  if (first > last || ::close_range(first, last, 0) == 0) return;
  for (unsigned fd = first; fd <= last && fd <= static_cast<unsigned>(maxFd); ++fd) ::close(static_cast<int>(fd));
}

// The keeper holds nothing of the service's but its report pipe: no socket,
// journal stream or pidfd stays open for as long as the launch lives.
int LeaveServiceDescriptors(const KeeperPlan& plan) {
  int reportFd = plan.reportFd;
  if (reportFd <= STDERR_FILENO) reportFd = ::fcntl(reportFd, F_DUPFD, STDERR_FILENO + 1);
  if (reportFd < 0) ::_exit(127);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) ::dup2(plan.nullFd, fd);
  const auto kept = static_cast<unsigned>(reportFd);
  CloseRange(STDERR_FILENO + 1, kept - 1, plan.maxFd);
  CloseRange(kept + 1, ~0U, plan.maxFd);
  return reportFd;
}

[[noreturn]] void Keep(const KeeperPlan& plan, pid_t first) {
  // Every signal a process can block stays pending: the keeper must outlive
  // the service (a write to its closed pipe raises SIGPIPE) and ignore
  // whatever reaches the service's process group. Only root can signal it.
  sigset_t all;
  ::sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  const int reportFd = LeaveServiceDescriptors(plan);
  Tell(reportFd, KeeperReport::kFirstPid, first);
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0) {
      if (errno == EINTR) continue;
      ::_exit(0);  // ECHILD: nothing of the launch is left
    }
    if (ended == first) Tell(reportFd, KeeperReport::kFirstEnded, status);
  }
}

}  // namespace

int SplitOffFirstProcess(const KeeperPlan& plan) {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) return errno;
  const pid_t first = ::fork();
  if (first < 0) return errno;
  // The first process is no subreaper (fork does not pass that on), and the
  // keeper's report pipe closes at its exec.
  if (first == 0) return 0;
  Keep(plan, first);
}

}  // namespace platform::posix
