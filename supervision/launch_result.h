// How one launch of an entry's program went.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console_session.h"

namespace supervision {

// NoToken, Created and NotCreated are what a launch attempt gives.
// EndedAtOnce is what a created launch becomes when it ended before any
// check saw it alive: a start that failed, although a process was created.
enum class LaunchOutcome { NoToken, Created, NotCreated, EndedAtOnce };

struct LaunchResult {
  LaunchOutcome outcome = LaunchOutcome::NoToken;
  // NotCreated: the OS's error code (errno, GetLastError) and its text.
  std::uint32_t osError = 0;
  std::string osErrorText;
  // EndedAtOnce: how the launch ended.
  platform::LaunchEnd end{};
};

// What tells two failed starts apart in the event log: a start that failed
// as the last one did is not logged again.
struct LaunchFailure {
  LaunchOutcome outcome = LaunchOutcome::NotCreated;
  std::uint32_t code = 0;  // the OS's error, or the exit code or signal
  platform::LaunchEnd::How how = platform::LaunchEnd::How::Unknown;
  bool operator==(const LaunchFailure&) const = default;
};

}  // namespace supervision
