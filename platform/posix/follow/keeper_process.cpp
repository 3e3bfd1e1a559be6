/*
 * Works out the state of a launch from two sources: whether the keeper still runs, and the records
 * it wrote to its pipe. Check refreshes both and stores what it read; End only interprets what is
 * stored, so it knows no more than the last Check did.
 */
#include "platform/posix/follow/keeper_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/posix/launch/launch_keeper.h"

namespace platform::posix {

KeeperProcess::KeeperProcess(std::unique_ptr<OwnChild> keeper, ScopedFd reports, pid_t firstPid)
    : keeper_(std::move(keeper)), reports_(std::move(reports)), firstPid_(firstPid) {}

KeeperProcess::State KeeperProcess::Check() {
  const bool keeperRuns = keeper_->Check() == OwnChild::State::Running;
  ReadReports();
  // A keeper that is gone holds nothing, whatever it reported.
  if (!keeperRuns) return State::Ended;
  if (!firstStatus_) return State::FirstRunning;
  // A wait status of exit code 0 hands over; exit code 3 or death by a signal ends the launch.
  const int status = *firstStatus_;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? State::HandedOver : State::Ended;
}

// Records are written whole (far below the pipe's atomic size), so each
// read gives whole records.
void KeeperProcess::ReadReports() {
  // Drains the pipe until it is empty for now (EAGAIN) or closed. Once reports_ is reset, later
  // calls skip the loop.
  while (reports_) {
    std::array<KeeperReport, 4> reports;
    ssize_t got;
    do {
      got = ::read(reports_.Get(), reports.data(), sizeof reports);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno == EAGAIN) return;
    if (got <= 0) {
      reports_.Reset();  // the keeper has gone
      return;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(KeeperReport); ++i) {
      // A known pid is never replaced, whereas a later end or positive leftover count overwrites
      // the earlier one.
      if (reports[i].kind == KeeperReport::kFirstPid && firstPid_ < 0) firstPid_ = reports[i].value;
      if (reports[i].kind == KeeperReport::kFirstEnded) firstStatus_ = reports[i].value;
      if (reports[i].kind == KeeperReport::kLeftovers && reports[i].value > 0) leftovers_ = reports[i].value;
    }
  }
}

LaunchEnd KeeperProcess::End() const {
  LaunchEnd end;
  // Without a reported end, any leftover count is withheld too.
  if (!firstStatus_) return end;
  const int status = *firstStatus_;
  if (WIFEXITED(status)) {
    end.how = LaunchEnd::How::Exited;
    end.code = static_cast<std::uint32_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    end.how = LaunchEnd::How::Signalled;
    // Killed by signal 9 gives Signalled with code 9.
    end.code = static_cast<std::uint32_t>(WTERMSIG(status));
  }
  end.leftBehind = static_cast<std::uint32_t>(leftovers_);
  return end;
}

}  // namespace platform::posix
