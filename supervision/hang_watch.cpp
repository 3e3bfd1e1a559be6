/*
 * Judges a launch from two independent signals, either of which is enough for NotResponding.
 * SawWindows rebuilds windows_ from the newest report, carrying over the time a window began to
 * fail, and SawWatchdogPings keeps the time of the last ping. The times passed in must all come
 * from the same clock, since only their differences are used.
 */
#include "hang_watch.h"

#include <chrono>
#include <set>
#include <utility>

namespace supervision {

std::int64_t SteadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void HangWatch::SawWindows(const platform::WindowReport& report, const std::function<bool(std::uint32_t)>& holds,
                           std::int64_t now) {
  std::set<std::uint64_t> failing;
  std::set<std::uint64_t> answering;
  // An unheard report leaves both sets empty, so windows_ ends up empty as well.
  if (report.heard) {
    for (const platform::WindowAnswer& answer : report.windows) {
      if (!holds(answer.pid)) continue;
      (answer.answering ? answering : failing).insert(answer.window);
    }
  }
  std::map<std::uint64_t, std::optional<std::int64_t>> seen;
  // A window named twice that answered once answers.
  for (std::uint64_t window : answering) seen[window] = std::nullopt;
  for (std::uint64_t window : failing) {
    if (answering.count(window) != 0) continue;
    // Failing on the last check too: it has failed since then.
    const auto before = windows_.find(window);
    // A window that answers at 100 and fails at 130 and 160 keeps 130 as its start. This reads the
    // previous map, so windows_ may only be replaced after the loop.
    seen[window] = before != windows_.end() && before->second ? *before->second : now;
  }
  windows_ = std::move(seen);
}

void HangWatch::SawWatchdogPings(std::uint32_t pings, std::int64_t now) {
  if (pings > 0) lastPing_ = now;
}

bool HangWatch::NotResponding(std::int64_t now) const { return WindowsHung(now) || WatchdogStopped(now); }

bool HangWatch::WindowsHung(std::int64_t now) const {
  // Without this, a launch with no windows would pass the loop and count as hung.
  if (windows_.empty()) return false;
  for (const auto& [window, since] : windows_) {
    // One window that answers, or has not failed long enough, clears the whole launch: with a
    // limit of 30 and a failure since 100, 129 is too early and 130 is enough.
    if (!since || now - *since < static_cast<std::int64_t>(hangSeconds_)) return false;
  }
  return true;
}

bool HangWatch::WatchdogStopped(std::int64_t now) const {
  return lastPing_ && now - *lastPing_ >= static_cast<std::int64_t>(hangSeconds_);
}

}  // namespace supervision
