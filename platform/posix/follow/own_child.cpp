#include "platform/posix/follow/own_child.h"

#include <sys/wait.h>

#include <cstdint>

namespace platform::posix {

OwnChild::OwnChild(ScopedFd pidfd, pid_t pid, std::shared_ptr<ChildReaper> reaper)
    : pidfd_(std::move(pidfd)), pid_(pid), reaper_(std::move(reaper)) {}

OwnChild::~OwnChild() {
  if (reaped_ || !pidfd_) return;
  if (Check() != State::Running) {
    Reap();
  } else if (reaper_) {
    reaper_->Adopt(std::move(pidfd_));
  }
}

// WNOWAIT reads the status and leaves the process a zombie, so the status can
// be read before the pid is let go.
OwnChild::State OwnChild::Check() {
  if (ended_) return *ended_;
  if (!pidfd_) return State::EndedOtherwise;
  siginfo_t info{};
  if (WaitPidfd(pidfd_.Get(), info, WNOWAIT) < 0) {
    // Not ours to wait for (someone reaped it): how it ended is unknown, so
    // it is not taken for a hand-over.
    ended_ = State::EndedOtherwise;
    reaped_ = true;
    return *ended_;
  }
  if (info.si_pid == 0) return State::Running;
  // CLD_KILLED and CLD_DUMPED carry the signal, CLD_EXITED the exit code.
  how_.how = info.si_code == CLD_EXITED ? LaunchEnd::How::Exited : LaunchEnd::How::Signalled;
  how_.code = static_cast<std::uint32_t>(info.si_status);
  const bool success = info.si_code == CLD_EXITED && info.si_status == 0;
  ended_ = success ? State::EndedSuccessfully : State::EndedOtherwise;
  return *ended_;
}

void OwnChild::Reap() {
  if (reaped_ || Check() == State::Running) return;
  reaped_ = ReapIfEnded(pidfd_.Get());
}

}  // namespace platform::posix
