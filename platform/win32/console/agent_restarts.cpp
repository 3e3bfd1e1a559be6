/*
 * Sets the wait before the next start by whether the agent answered since the last one.
 */
#include "platform/win32/console/agent_restarts.h"

namespace platform::win32 {

void AgentRestarts::Started(std::uint32_t nowMs) {
  if (answered_) {
    delayMs_ = kShortestRestartMs;
  } else if (started_) {
    // Doubling 160 s would pass the cap, so 300 s follows.
    delayMs_ = delayMs_ >= kLongestRestartMs / 2 ? kLongestRestartMs : delayMs_ * 2;
  }
  started_ = true;
  answered_ = false;
  lastStartMs_ = nowMs;
}

}  // namespace platform::win32
