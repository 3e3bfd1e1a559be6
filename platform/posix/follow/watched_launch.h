// What both kinds of followed launch (cgroup_program.h, keeper_program.h)
// share: the launch's watchdog socket (watchdog_socket.h), whose pings count
// only from processes the launch holds, and whom it runs as.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/console_session.h"
#include "platform/posix/follow/watchdog_socket.h"

namespace platform::posix {

class WatchedLaunch : public StartedProgram {
 public:
  // The launch's watchdog socket, whose pings TakeWatchdogPings counts.
  void KeepWatchdog(std::unique_ptr<WatchdogSocket> watchdog) { watchdog_ = std::move(watchdog); }
  std::uint32_t TakeWatchdogPings() override;
  // Whom the launch runs as: its uid and logind session (console_user.h's
  // kind), or unknown until told.
  void KeepRunsAs(SessionUser runsAs) { runsAs_ = std::move(runsAs); }
  SessionUser RunsAs() const override { return runsAs_; }

 protected:
  // The launch has ended: its socket goes.
  void DropWatchdog() { watchdog_.reset(); }

 private:
  std::unique_ptr<WatchdogSocket> watchdog_;
  SessionUser runsAs_;
};

}  // namespace platform::posix
