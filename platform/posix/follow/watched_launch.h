// What both kinds of followed launch (cgroup_program.h, keeper_program.h)
// share: the launch's watchdog socket (watchdog_socket.h), whose pings count
// only from processes the launch holds.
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

 protected:
  // The launch has ended: its socket goes.
  void DropWatchdog() { watchdog_.reset(); }

 private:
  std::unique_ptr<WatchdogSocket> watchdog_;
};

}  // namespace platform::posix
