/*
 * Counts watchdog pings, with Holds deciding which senders belong.
 */
#include "platform/posix/follow/watched_launch.h"

namespace platform::posix {

std::uint32_t WatchedLaunch::TakeWatchdogPings() {
  // Null before KeepWatchdog and after DropWatchdog.
  if (!watchdog_) return 0;
  return watchdog_->TakePings([this](pid_t pid) { return Holds(static_cast<std::uint32_t>(pid)); });
}

}  // namespace platform::posix
