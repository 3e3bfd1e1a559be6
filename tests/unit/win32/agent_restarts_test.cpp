// When the agent may be started again: at once the first time, then never
// in a tight loop; the wait grows while agents never answer and falls back
// once one has.
#include "platform/win32/console/agent_restarts.h"

#include <gtest/gtest.h>

namespace {

using platform::win32::AgentRestarts;
using platform::win32::kLongestRestartMs;
using platform::win32::kShortestRestartMs;

TEST(AgentRestarts, FirstAtOnceThenPaced) {
  AgentRestarts restarts;
  EXPECT_TRUE(restarts.MayStart(123));
  restarts.Started(1000);
  EXPECT_FALSE(restarts.MayStart(1000));
  EXPECT_FALSE(restarts.MayStart(1000 + kShortestRestartMs - 1));
  EXPECT_TRUE(restarts.MayStart(1000 + kShortestRestartMs));
}

TEST(AgentRestarts, WaitDoublesWhileAgentsNeverAnswerUpToTheLongest) {
  AgentRestarts restarts;
  std::uint32_t now = 0;
  restarts.Started(now);
  std::uint32_t expected = kShortestRestartMs;
  for (int i = 0; i < 12; ++i) {
    EXPECT_FALSE(restarts.MayStart(now + expected - 1)) << i;
    ASSERT_TRUE(restarts.MayStart(now + expected)) << i;
    now += expected;
    restarts.Started(now);
    expected = expected * 2 > kLongestRestartMs ? kLongestRestartMs : expected * 2;
  }
  EXPECT_FALSE(restarts.MayStart(now + kLongestRestartMs - 1));
  EXPECT_TRUE(restarts.MayStart(now + kLongestRestartMs));
}

TEST(AgentRestarts, AnAgentThatAnsweredIsFollowedSoon) {
  AgentRestarts restarts;
  restarts.Started(0);
  restarts.Started(kShortestRestartMs);
  restarts.Started(3 * kShortestRestartMs);  // waits 20 s next
  restarts.Answered();
  restarts.Started(10 * kShortestRestartMs);
  EXPECT_TRUE(restarts.MayStart(11 * kShortestRestartMs));
}

TEST(AgentRestarts, PacesAcrossTheClocksWrap) {
  AgentRestarts restarts;
  restarts.Started(0xFFFFFFFFu - 1000);
  EXPECT_FALSE(restarts.MayStart(1000));
  EXPECT_TRUE(restarts.MayStart(kShortestRestartMs));
}

}  // namespace
