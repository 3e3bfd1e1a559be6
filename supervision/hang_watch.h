// Whether one launch has stopped answering: its windows, as the agent in the
// console session judges them check by check, and the keep-alive pings of a
// program that speaks the watchdog protocol. Only records and decides; the
// tick ends the launch.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/window_probe.h"

namespace supervision {

// Seconds of a clock that never jumps (not the wall clock, which an
// operator or time sync may set back or forth); injected so tests can drive
// time.
using SteadyClock = std::function<std::int64_t()>;

// The system's steady clock.
std::int64_t SteadySeconds();

class HangWatch {
 public:
  explicit HangWatch(std::uint32_t hangSeconds) : hangSeconds_(hangSeconds) {}

  // What the agent reported at `now` (seconds of a clock that never jumps).
  // Only windows of processes the launch holds (`holds`) count; a window
  // missing from the report is forgotten, and a report nobody answered
  // forgets them all, so nothing is judged on old news.
  void SawWindows(const platform::WindowReport& report, const std::function<bool(std::uint32_t)>& holds,
                  std::int64_t now);
  // The launch sent `pings` watchdog pings since the last check.
  void SawWatchdogPings(std::uint32_t pings, std::int64_t now);
  // Every judged window has failed without a break for the hang seconds,
  // or the watchdog pings, once begun, stopped that long ago. A launch with
  // neither a judged window nor a ping is never judged.
  bool NotResponding(std::int64_t now) const;

 private:
  bool WindowsHung(std::int64_t now) const;
  bool WatchdogStopped(std::int64_t now) const;

  std::uint32_t hangSeconds_;
  // Each judged window: since when it has failed, nullopt while it answers.
  std::map<std::uint64_t, std::optional<std::int64_t>> windows_;
  std::optional<std::int64_t> lastPing_;
};

}  // namespace supervision
