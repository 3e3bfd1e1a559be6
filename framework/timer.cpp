/*
 * Keeps the timer's schedule under the loop's mutex and signals each change, so that a waiting
 * loop can look at the due time again.
 */
#include "timer.h"

namespace framework {

TTimer::TTimer(MainLoop& loop) : loop_(loop) { loop_.Attach(this); }

TTimer::~TTimer() {
  SetEnabled(false);
  loop_.Detach(this);
}

void TTimer::SetInterval(std::chrono::milliseconds interval) {
  std::lock_guard<std::mutex> lock(loop_.mutex_);
  interval_ = interval;
  if (enabled_) due_ = MainLoop::Clock::now() + interval_;
  loop_.changed_.notify_all();
}

void TTimer::SetEnabled(bool enabled) {
  std::unique_lock<std::mutex> lock(loop_.mutex_);
  // Enabling a timer already enabled keeps its due time.
  if (enabled && !enabled_) due_ = MainLoop::Clock::now() + interval_;
  enabled_ = enabled;
  loop_.changed_.notify_all();
  // On the loop's own thread, a tick disabling its timer would wait for itself forever.
  if (!enabled && std::this_thread::get_id() != loop_.loopThread_) {
    loop_.changed_.wait(lock, [this] { return !running_; });
  }
}

bool TTimer::Enabled() const {
  std::lock_guard<std::mutex> lock(loop_.mutex_);
  return enabled_;
}

}  // namespace framework
