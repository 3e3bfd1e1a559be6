// When the service may start its agent (again): at once the first time;
// after that never sooner than a delay after the last start, which doubles
// from five seconds to five minutes while agents end without answering
// (a missing desktop, a broken installation), and falls back to five
// seconds once one has answered. Free of Windows headers.
#pragma once

#include <cstdint>

namespace platform::win32 {

inline constexpr std::uint32_t kShortestRestartMs = 5 * 1000;
inline constexpr std::uint32_t kLongestRestartMs = 5 * 60 * 1000;

class AgentRestarts {
 public:
  // `nowMs`: any clock in milliseconds that wraps at 2^32.
  bool MayStart(std::uint32_t nowMs) const { return !started_ || nowMs - lastStartMs_ >= delayMs_; }
  // An agent was started (or could not be): the next waits.
  void Started(std::uint32_t nowMs);
  // The agent answered: the next start after it ends comes soon.
  void Answered() { answered_ = true; }

 private:
  bool started_ = false;
  bool answered_ = false;
  std::uint32_t lastStartMs_ = 0;
  std::uint32_t delayMs_ = kShortestRestartMs;
};

}  // namespace platform::win32
