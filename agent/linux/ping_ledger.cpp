#include "agent/linux/ping_ledger.h"

namespace x11_agent {

Round PingLedger::Judge(const std::vector<PingableWindow>& found, Clock::time_point now) {
  Round round;
  std::map<std::uint32_t, Pending> kept;
  for (const PingableWindow& window : found) {
    if (kept.count(window.window) != 0) continue;  // named twice: judged once
    auto known = windows_.find(window.window);
    // A window id that now names another process's window starts afresh.
    Pending pending = known != windows_.end() && known->second.pid == window.pid ? known->second : Pending{};
    pending.pid = window.pid;
    bool answering = true;
    if (!pending.out) {
      pending.out = true;
      pending.timestamp = NextTimestamp();
      pending.sent = now;
      round.pings.push_back({window.window, pending.timestamp});
    } else if (now - pending.sent >= kUnanswered) {
      answering = false;
    }
    round.answers.push_back({window.window, window.pid, answering});
    kept.emplace(window.window, pending);
  }
  windows_ = std::move(kept);
  return round;
}

void PingLedger::Answered(std::uint32_t window, std::uint32_t timestamp) {
  auto known = windows_.find(window);
  if (known != windows_.end() && known->second.out && known->second.timestamp == timestamp) {
    known->second.out = false;
  }
}

// Increasing, never 0 (X's CurrentTime); after 2^32 pings it wraps, long
// after any ping it could be confused with was answered or forgotten.
std::uint32_t PingLedger::NextTimestamp() {
  if (++lastTimestamp_ == 0) ++lastTimestamp_;
  return lastTimestamp_;
}

}  // namespace x11_agent
