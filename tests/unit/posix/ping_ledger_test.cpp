// vessik-agent's judgement of each window it pings: answering until a ping
// it was sent five seconds ago or more is still unanswered; one ping out per
// window at a time; a window that catches up answers again.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "agent/linux/ping_ledger.h"

namespace {

using x11_agent::Clock;
using x11_agent::PingableWindow;
using x11_agent::PingLedger;
using x11_agent::Round;

// One step of a case: the windows found at `ms` are judged, or `window`
// answers its last ping (or, with `wrongTimestamp`, another one).
struct Step {
  // Decides which fields count: Judge reads ms, found, answers and pinged, while Answer reads only
  // window and wrongTimestamp.
  enum Kind { Judge, Answer } kind;
  int ms = 0;
  std::vector<PingableWindow> found{};
  std::string answers{};  // expected "window/pid:answering ..." of a Judge
  std::string pinged{};   // expected "window ..." pinged by a Judge
  std::uint32_t window = 0;
  bool wrongTimestamp = false;
};

Step JudgeAt(int ms, std::vector<PingableWindow> found, std::string answers, std::string pinged) {
  return {Step::Judge, ms, std::move(found), std::move(answers), std::move(pinged)};
}
// The time stays 0 and is not read: an answer reaches the ledger without a time, and only the next
// Judge step moves the clock.
Step Answers(std::uint32_t window) { return {Step::Answer, 0, {}, {}, {}, window}; }
Step AnswersAnotherPing(std::uint32_t window) { return {Step::Answer, 0, {}, {}, {}, window, true}; }

struct LedgerCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const LedgerCase& c, std::ostream* os) { *os << c.name; }

// Turns a round into two strings: the judgements are returned, the pinged windows go to `pinged`.
// Two windows of process 100, both answering and both pinged, give "10/100:1 11/100:1" and "10
// 11". The order of the round is kept, so it is part of what each step expects.
std::string Joined(const Round& round, std::string& pinged) {
  std::string answers;
  for (const platform::WindowAnswer& a : round.answers) {
    if (!answers.empty()) answers += " ";
    answers += std::to_string(a.window) + "/" + std::to_string(a.pid) + (a.answering ? ":1" : ":0");
  }
  // The caller's string is overwritten, not added to, so a round without pings leaves it empty.
  pinged.clear();
  for (const x11_agent::Ping& ping : round.pings) {
    if (!pinged.empty()) pinged += " ";
    pinged += std::to_string(ping.window);
  }
  return answers;
}

class PingLedgerTest : public testing::TestWithParam<LedgerCase> {};

TEST_P(PingLedgerTest, JudgesAsTheStepsSay) {
  // One ledger lives through all steps of a case, since each judgement depends on the pings and
  // answers before it.
  PingLedger ledger;
  // A fixed origin that the steps' milliseconds are added to. The ledger is handed its time, so a
  // case covering a minute runs without waiting.
  const Clock::time_point start{};
  // The timestamp of the latest ping per window, kept so that an Answer step can return what the
  // ledger really handed out.
  std::map<std::uint32_t, std::uint32_t> lastPing;
  std::uint32_t lastTimestamp = 0;
  int number = 0;
  for (const Step& step : GetParam().steps) {
    ++number;
    if (step.kind == Step::Answer) {
      // Looking up a window that was never pinged would insert 0 here, so an Answer step belongs
      // after a Judge step that pinged its window.
      const std::uint32_t timestamp = lastPing[step.window];
      ledger.Answered(step.window, step.wrongTimestamp ? timestamp + 1000 : timestamp);
      continue;
    }
    const Round round = ledger.Judge(step.found, start + std::chrono::milliseconds(step.ms));
    std::string pinged;
    EXPECT_EQ(Joined(round, pinged), step.answers) << "step " << number;
    EXPECT_EQ(pinged, step.pinged) << "step " << number;
    for (const x11_agent::Ping& ping : round.pings) {
      // Compared across windows and rounds alike, not per window. As the last timestamp starts at
      // 0, the first ping must carry at least 1.
      EXPECT_GT(ping.timestamp, lastTimestamp) << "timestamps increase, from 1";
      lastTimestamp = ping.timestamp;
      lastPing[ping.window] = ping.timestamp;
    }
  }
}

// Both windows of kTwo belong to process 100, so its cases show that windows of one process are
// judged apart.
const std::vector<PingableWindow> kOne{{10, 100}};
const std::vector<PingableWindow> kTwo{{10, 100}, {11, 100}};

// The times sit around the five-second limit: a ping sent at 0 is still open at 4999 and overdue
// at exactly 5000. In the last case window 10 is pinged at 0 and window 11 at 3000, so at 5000
// only window 10 fails, and at 8000 window 11 has waited its own five seconds. A forgotten window
// loses its old ping: pinged again at 6000, it still answers at 10000, after four seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, PingLedgerTest,
    testing::Values(
        LedgerCase{"ANewWindowIsPingedAndAnswersUntilJudged",
                   {JudgeAt(0, kOne, "10/100:1", "10"), JudgeAt(4999, kOne, "10/100:1", "")}},
        LedgerCase{"APingUnansweredForFiveSecondsIsNotAnswering",
                   {JudgeAt(0, kOne, "10/100:1", "10"), JudgeAt(5000, kOne, "10/100:0", ""),
                    JudgeAt(60000, kOne, "10/100:0", "")}},
        LedgerCase{"AnAnsweredPingIsFollowedByANewOne",
                   {JudgeAt(0, kOne, "10/100:1", "10"), Answers(10), JudgeAt(5000, kOne, "10/100:1", "10"),
                    Answers(10), JudgeAt(10000, kOne, "10/100:1", "10"), JudgeAt(15000, kOne, "10/100:0", "")}},
        LedgerCase{"AWindowThatCatchesUpAnswersAgain",
                   {JudgeAt(0, kOne, "10/100:1", "10"), JudgeAt(8000, kOne, "10/100:0", ""), Answers(10),
                    JudgeAt(9000, kOne, "10/100:1", "10")}},
        LedgerCase{"AnAnswerToAnotherPingCountsForNothing",
                   {JudgeAt(0, kOne, "10/100:1", "10"), AnswersAnotherPing(10), JudgeAt(5000, kOne, "10/100:0", "")}},
        LedgerCase{"AnAnswerOfAnotherWindowCountsForNothing",
                   {JudgeAt(0, kTwo, "10/100:1 11/100:1", "10 11"), Answers(11),
                    JudgeAt(5000, kTwo, "10/100:0 11/100:1", "11")}},
        LedgerCase{"AWindowNotFoundIsForgottenAndStartsAfresh",
                   {JudgeAt(0, kOne, "10/100:1", "10"), JudgeAt(3000, {}, "", ""),
                    JudgeAt(6000, kOne, "10/100:1", "10"), JudgeAt(10000, kOne, "10/100:1", "")}},
        LedgerCase{"AWindowIdOfAnotherProcessStartsAfresh",
                   {JudgeAt(0, kOne, "10/100:1", "10"), JudgeAt(6000, {{10, 200}}, "10/200:1", "10")}},
        LedgerCase{"AWindowFoundTwiceIsJudgedOnce",
                   {JudgeAt(0, {{10, 100}, {10, 100}}, "10/100:1", "10")}},
        LedgerCase{"WindowsAreJudgedEachOnItsOwn",
                   {JudgeAt(0, kOne, "10/100:1", "10"), JudgeAt(3000, kTwo, "10/100:1 11/100:1", "11"),
                    JudgeAt(5000, kTwo, "10/100:0 11/100:1", ""), JudgeAt(8000, kTwo, "10/100:0 11/100:0", "")}}),
    [](const testing::TestParamInfo<LedgerCase>& c) { return std::string(c.param.name); });

}  // namespace
