// A timer whose events arrive on the main loop's thread, never overlapping:
// the first one interval after it is enabled, then one every interval until it
// is disabled. It may be switched on and off from any thread.
#pragma once

#include <chrono>
#include <functional>

#include "main_loop.h"

namespace framework {

class TTimer {
 public:
  explicit TTimer(MainLoop& loop);
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  void SetInterval(std::chrono::milliseconds interval);

  // Disabling from a thread other than the loop's waits until a tick that is
  // running has returned, so after SetEnabled(false) no tick uses what the
  // caller is about to release.
  void SetEnabled(bool enabled);
  bool Enabled() const;

  std::function<void()> OnTimer;

 private:
  friend class MainLoop;
  MainLoop& loop_;
  std::chrono::milliseconds interval_{1000};
  bool enabled_ = false;
  bool running_ = false;
  MainLoop::Clock::time_point due_{};
};

}  // namespace framework
