// What vessik-agent knows of each window it pings, and its judgement: a
// window answers unless a ping it was sent at least kUnanswered ago is still
// unanswered, the same five seconds after which Windows calls a window not
// responding. One ping per window is out at a time: a window that catches
// up answers the one it was sent and is pinged afresh on the next round.
// OS-free; the clock is the caller's.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/window_probe.h"

namespace x11_agent {

using Clock = std::chrono::steady_clock;

// How long a ping may stay unanswered before its window is not answering.
constexpr std::chrono::seconds kUnanswered{5};

// A window found now that takes part in the ping protocol.
struct PingableWindow {
  std::uint32_t window = 0;
  std::uint32_t pid = 0;  // what the window says is its process
};

// A ping to send now.
struct Ping {
  std::uint32_t window = 0;
  std::uint32_t timestamp = 0;  // the agent's own, echoed back in the answer
};

struct Round {
  std::vector<Ping> pings;
  std::vector<platform::WindowAnswer> answers;  // one per window found, in its order
};

class PingLedger {
 public:
  // Judges the windows found now and says which to ping; windows not found
  // any more are forgotten.
  Round Judge(const std::vector<PingableWindow>& found, Clock::time_point now);
  // A window answered a ping; only the one it was last sent counts.
  void Answered(std::uint32_t window, std::uint32_t timestamp);

 private:
  struct Pending {
    std::uint32_t pid = 0;
    bool out = false;  // a ping is out and unanswered
    std::uint32_t timestamp = 0;
    Clock::time_point sent{};
  };

  std::uint32_t NextTimestamp();

  std::map<std::uint32_t, Pending> windows_;
  std::uint32_t lastTimestamp_ = 0;
};

}  // namespace x11_agent
