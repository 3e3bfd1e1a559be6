/*
 * Works out the earliest next start from how long the last run lasted: after repeated quick ends
 * the waits are 10, 20, 40, 80, 160, then 300 seconds.
 */
#include "platform/posix/console/agent_pacing.h"

#include <algorithm>

namespace platform::posix {

void AgentPacing::Started(Clock::time_point now) { started_ = now; }

void AgentPacing::Ended(Clock::time_point now) {
  // An end with no recorded start counts as a quick one.
  const bool ranWell = started_ && now - *started_ >= kRanWell;
  if (ranWell) pause_ = kFirstPause;
  notBefore_ = now + pause_;
  if (!ranWell) pause_ = std::min(pause_ * 2, kLongestPause);
  started_.reset();
}

void AgentPacing::Reset() {
  started_.reset();
  notBefore_.reset();
  pause_ = kFirstPause;
}

}  // namespace platform::posix
