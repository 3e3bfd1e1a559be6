// When the service may start vessik-agent again: at once the first time,
// then after a pause that doubles while agents end soon after their start.
#include <gtest/gtest.h>

#include <vector>

#include "platform/posix/console/agent_pacing.h"

namespace {

using platform::posix::AgentPacing;
using Seconds = std::chrono::seconds;

// One step: at `at` seconds the agent is started or ends, or the console
// user changes; `mayStart` is what MayStart says just after.
struct Step {
  // Start calls Started and End calls Ended, both with the step's time; Reset calls Reset, which
  // takes none.
  enum Kind { Start, End, Reset } kind;
  int at;
  // Seconds count from the test's zero, not from the step, and may lie ahead of the next step. An
  // empty list checks nothing.
  std::vector<std::pair<int, bool>> mayStart;  // (second, expected)
};

struct PacingCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }

class AgentPacingTest : public testing::TestWithParam<PacingCase> {};

TEST_P(AgentPacingTest, StartsAsTheStepsSay) {
  AgentPacing pacing;
  // The clock's epoch serves as second 0. Times are passed in, so five minutes of pause take no
  // real waiting.
  const AgentPacing::Clock::time_point zero{};
  EXPECT_TRUE(pacing.MayStart(zero)) << "the first start comes at once";
  int number = 0;
  for (const Step& step : GetParam().steps) {
    ++number;
    const auto at = zero + Seconds(step.at);
    if (step.kind == Step::Start) pacing.Started(at);
    if (step.kind == Step::End) pacing.Ended(at);
    if (step.kind == Step::Reset) pacing.Reset();
    for (const auto& [second, expected] : step.mayStart) {
      EXPECT_EQ(pacing.MayStart(zero + Seconds(second)), expected) << "step " << number << ", second " << second;
    }
  }
}

// The pause runs from the end, not the start, and its last second already allows a start. Ends at
// 1, 12 and 33 give 11, 32 and 73: pauses of 10, 20 and 40. In the five-minute case the sixth
// pause would be 320 seconds but is held to 300, so 310 leads to 610, and the next is 300 again. A
// run from 32 to 92 lasts 60 seconds, so the pause is 10 again, not 40. Without the Reset at 2,
// the end at 1 would bar starts until 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgentPacingTest,
    testing::Values(
        PacingCase{"AnAgentEndingAtOnceWaitsTenSeconds",
                   {{Step::Start, 0, {}}, {Step::End, 1, {{10, false}, {11, true}}}}},
        PacingCase{"ThePauseDoublesWhileAgentsEndAtOnce",
                   {{Step::Start, 0, {}}, {Step::End, 1, {{11, true}}},
                    {Step::Start, 11, {}}, {Step::End, 12, {{31, false}, {32, true}}},
                    {Step::Start, 32, {}}, {Step::End, 33, {{72, false}, {73, true}}}}},
        PacingCase{"ThePauseIsFiveMinutesAtMost",
                   {{Step::Start, 0, {}}, {Step::End, 0, {}}, {Step::Start, 10, {}}, {Step::End, 10, {}},
                    {Step::Start, 30, {}}, {Step::End, 30, {}}, {Step::Start, 70, {}}, {Step::End, 70, {}},
                    {Step::Start, 150, {}}, {Step::End, 150, {}}, {Step::Start, 310, {}}, {Step::End, 310, {{609, false}, {610, true}}},
                    {Step::Start, 610, {}}, {Step::End, 610, {{909, false}, {910, true}}}}},
        PacingCase{"AnAgentThatRanAMinuteStartsThePauseOver",
                   {{Step::Start, 0, {}}, {Step::End, 1, {}}, {Step::Start, 11, {}}, {Step::End, 12, {}},
                    {Step::Start, 32, {}}, {Step::End, 92, {{101, false}, {102, true}}}}},
        PacingCase{"AStartThatFailedCountsAsAnEnd", {{Step::End, 5, {{14, false}, {15, true}}}}},
        PacingCase{"AnotherUserStartsAtOnce",
                   {{Step::Start, 0, {}}, {Step::End, 1, {{2, false}}}, {Step::Reset, 2, {{2, true}}}}}),
    [](const testing::TestParamInfo<PacingCase>& c) { return std::string(c.param.name); });

}  // namespace
