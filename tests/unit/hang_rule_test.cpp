// HangSeconds and the rule that decides a launch does not respond: each
// case a script of checks, one every five seconds, with what the agent and
// the watchdog said on it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "supervision/hang_seconds.h"
#include "supervision/hang_watch.h"

namespace {

using platform::WindowAnswer;
using platform::WindowReport;
using supervision::HangSecondsProblem;

// One HangSeconds text with the two results expected for it. Both are needed because 0 seconds is
// ambiguous: "0" and "9" both parse to 0, and only the problem tells a setting left off from one
// that was rejected.
struct SecondsCase {
  const char* text;
  std::uint32_t seconds;
  HangSecondsProblem problem;
};

TEST(HangSecondsTest, OnlyAWholeNumberOfAtLeastTenTurnsItOn) {
  // Blanks around the digits are accepted but not between them, and leading zeros stay decimal, so
  // "0045" is 45. A number too large for 32 bits is held at 4294967295 and is not reported as a
  // problem.
  const SecondsCase cases[] = {
      {"", 0, HangSecondsProblem::None},
      {"   ", 0, HangSecondsProblem::None},
      {"0", 0, HangSecondsProblem::None},
      {"10", 10, HangSecondsProblem::None},
      {" 30\t", 30, HangSecondsProblem::None},
      {"0045", 45, HangSecondsProblem::None},
      {"9", 0, HangSecondsProblem::BelowMinimum},
      {"1", 0, HangSecondsProblem::BelowMinimum},
      {"-20", 0, HangSecondsProblem::NotANumber},
      {"+20", 0, HangSecondsProblem::NotANumber},
      {"20s", 0, HangSecondsProblem::NotANumber},
      {"1e3", 0, HangSecondsProblem::NotANumber},
      {"2 0", 0, HangSecondsProblem::NotANumber},
      {"twenty", 0, HangSecondsProblem::NotANumber},
      {"99999999999999999999", 4294967295u, HangSecondsProblem::None},
  };
  for (const SecondsCase& c : cases) {
    // The text is printed in quotes so that a failing blank or tab-ended case can be recognised.
    EXPECT_EQ(supervision::ParseHangSeconds(c.text), c.seconds) << '"' << c.text << '"';
    EXPECT_EQ(supervision::HangSecondsProblemOf(c.text), c.problem) << '"' << c.text << '"';
  }
}

// One check: what the agent said (nullopt: nobody answered) and how many
// watchdog pings came.
struct Check {
  // An empty list differs from nullopt: the agent did answer, but named no window.
  std::optional<std::vector<WindowAnswer>> windows;
  // Left out in a row, this means no ping came, so a bare {} is a check on which both sources were
  // silent.
  std::uint32_t pings = 0;
};

// The processes of the launch judged; 300 is another entry's, 400 nobody's.
const std::set<std::uint32_t> kLaunch = {100, 101};

// The window number ties answers together from check to check; the default pid 100 belongs to
// kLaunch, so a row names a pid only when the owner matters.
WindowAnswer Hung(std::uint64_t window, std::uint32_t pid = 100) { return {window, pid, false}; }
WindowAnswer Answers(std::uint64_t window, std::uint32_t pid = 100) { return {window, pid, true}; }

struct RuleCase {
  const char* name;
  std::vector<Check> checks;
  // The first check (from 1) after which the launch does not respond; 0:
  // never within the script.
  int notRespondingAt;
};

// Plays one script against a fresh watch with a limit of 10 seconds, so no count carries over
// between cases. It stops at the first positive verdict; later checks in that script are not
// played.
int FirstNotResponding(const RuleCase& c) {
  supervision::HangWatch watch(10);
  const auto holds = [](std::uint32_t pid) { return kLaunch.count(pid) != 0; };
  for (std::size_t i = 0; i < c.checks.size(); ++i) {
    // Check 1 falls at 1000 and check 3 at 1010, so a window hung since check 1 reaches the limit
    // on check 3.
    const std::int64_t now = 1000 + 5 * static_cast<std::int64_t>(i);
    const Check& check = c.checks[i];
    watch.SawWindows(check.windows ? WindowReport{true, *check.windows} : WindowReport{}, holds, now);
    // Both reports go in before the verdict is asked for. With pings on checks 1 and 3, the ping
    // at 1010 must be counted first, or ten seconds would seem to have passed since the one at
    // 1000.
    watch.SawWatchdogPings(check.pings, now);
    if (watch.NotResponding(now)) return static_cast<int>(i) + 1;
  }
  return 0;
}

TEST(HangWatchTest, DecidesFromTheLaunchsOwnWindowsAndPings) {
  using W = std::vector<WindowAnswer>;
  // Expected checks follow from when the last count began. In the silent-agent case the missing
  // answer on check 3 drops the count, which restarts on check 4 at 1015 and reaches ten seconds
  // on check 6 at 1025. Where a second window appears hung on check 3, the launch waits for that
  // window's own ten seconds, until check 5. Pings that last came on check 2 at 1005 run out on
  // check 4 at 1015.
  const RuleCase cases[] = {
      // Failing on checks 1, 2 and 3: ten seconds after the first.
      {"the one window hung", {{W{Hung(1)}}, {W{Hung(1)}}, {W{Hung(1)}}, {W{Hung(1)}}}, 3},
      {"all windows hung, in two processes",
       {{W{Hung(1), Hung(2, 101)}}, {W{Hung(1), Hung(2, 101)}}, {W{Hung(1), Hung(2, 101)}}},
       3},
      {"one of two hung",
       {{W{Hung(1), Answers(2)}}, {W{Hung(1), Answers(2)}}, {W{Hung(1), Answers(2)}}, {W{Hung(1), Answers(2)}}},
       0},
      {"the two hung by turns",
       {{W{Hung(1), Answers(2)}}, {W{Answers(1), Hung(2)}}, {W{Hung(1), Answers(2)}}, {W{Answers(1), Hung(2)}}},
       0},
      {"hung, then answering again, then hung",
       {{W{Hung(1)}}, {W{Hung(1)}}, {W{Answers(1)}}, {W{Hung(1)}}, {W{Hung(1)}}, {W{Hung(1)}}},
       6},
      {"a second window that appears hung starts its own count",
       {{W{Hung(1)}}, {W{Hung(1)}}, {W{Hung(1), Hung(2)}}, {W{Hung(1), Hung(2)}}, {W{Hung(1), Hung(2)}}},
       5},
      {"a hung window that closes is forgotten",
       {{W{Hung(1), Answers(2)}}, {W{Answers(2)}}, {W{Answers(2)}}, {W{Answers(2)}}},
       0},
      {"no window", {{W{}}, {W{}}, {W{}}, {W{}}}, 0},
      {"the agent silent now and then",
       {{W{Hung(1)}}, {W{Hung(1)}}, {std::nullopt}, {W{Hung(1)}}, {W{Hung(1)}}, {W{Hung(1)}}},
       6},
      {"the agent gone", {{W{Hung(1)}}, {std::nullopt}, {std::nullopt}, {std::nullopt}, {std::nullopt}}, 0},
      {"another entry's process hung beside an answering window",
       {{W{Answers(1), Hung(3, 300)}}, {W{Answers(1), Hung(3, 300)}}, {W{Answers(1), Hung(3, 300)}}},
       0},
      {"only windows of processes outside the launch",
       {{W{Hung(3, 300), Hung(4, 400)}}, {W{Hung(3, 300), Hung(4, 400)}}, {W{Hung(3, 300), Hung(4, 400)}}},
       0},
      {"a window named both hung and answering answers",
       {{W{Hung(1), Answers(1)}}, {W{Hung(1), Answers(1)}}, {W{Hung(1), Answers(1)}}},
       0},
      {"watchdog pings that stop", {{std::nullopt, 1}, {std::nullopt, 2}, {}, {}, {}}, 4},
      {"watchdog pings that go on", {{std::nullopt, 1}, {std::nullopt, 1}, {std::nullopt, 1}, {std::nullopt, 1}}, 0},
      {"watchdog pings with pauses shorter than the hang",
       {{std::nullopt, 1}, {}, {std::nullopt, 1}, {}, {std::nullopt, 1}},
       0},
      {"no watchdog ping ever", {{}, {}, {}, {}}, 0},
      {"answering windows do not outvote a watchdog that stopped",
       {{W{Answers(1)}, 1}, {W{Answers(1)}}, {W{Answers(1)}}, {W{Answers(1)}}},
       3},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(FirstNotResponding(c), c.notRespondingAt) << c.name;
}

}  // namespace
