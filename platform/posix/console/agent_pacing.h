// When the service may start vessik-agent (again). The first start comes at
// once; an agent that ended is started again after a pause, which doubles
// each time an agent ends soon after its start (it cannot reach the display,
// say) and starts over once one has run for a while. OS-free; the clock is
// the caller's.
#pragma once

#include <chrono>
#include <optional>

namespace platform::posix {

class AgentPacing {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::seconds kFirstPause{10};
  static constexpr std::chrono::seconds kLongestPause{300};
  // An agent that ran this long before it ended was not failing at once.
  static constexpr std::chrono::seconds kRanWell{60};

  bool MayStart(Clock::time_point now) const { return !notBefore_ || now >= *notBefore_; }
  void Started(Clock::time_point now);
  // The agent ended, was ended for keeping silent, or could not be started.
  void Ended(Clock::time_point now);
  // Another console user or session: its first agent starts at once.
  void Reset();

 private:
  std::optional<Clock::time_point> started_;
  std::optional<Clock::time_point> notBefore_;
  std::chrono::seconds pause_ = kFirstPause;
};

}  // namespace platform::posix
