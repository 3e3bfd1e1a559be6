// The service's side of the conversation with its agent: every check asks,
// a report is only ever an answer that arrived since the last, answers go
// in the order of the questions, and an agent that breaks the conversation
// is believed no more.
#include "platform/win32/console/agent_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::WindowAnswer;
using platform::win32::AgentExchange;

std::string Answer(std::uint32_t seq, const std::vector<WindowAnswer>& windows) {
  return platform::win32::AnswerLine({seq, windows});
}

TEST(AgentExchange, ReportsEachAnswerOnceAndNothingStale) {
  AgentExchange exchange;
  EXPECT_FALSE(exchange.TakeReport().heard);
  EXPECT_EQ(exchange.Ask({10, 11}, 0), std::optional<std::string>("ask 1 10 11\n"));
  EXPECT_FALSE(exchange.TakeReport().heard);
  ASSERT_TRUE(exchange.Received(Answer(1, {{100, 10, false}})));
  platform::WindowReport report = exchange.TakeReport();
  EXPECT_TRUE(report.heard);
  ASSERT_EQ(report.windows.size(), 1u);
  EXPECT_EQ(report.windows[0].window, 100u);
  EXPECT_FALSE(report.windows[0].answering);
  // Read once: the next check without a new answer hears nothing.
  EXPECT_FALSE(exchange.TakeReport().heard);
  EXPECT_TRUE(exchange.EverAnswered());
}

TEST(AgentExchange, AsksOnWhileAnswersAreOnTheirWayAndReportsTheNewest) {
  AgentExchange exchange;
  ASSERT_TRUE(exchange.Ask({1}, 0));
  ASSERT_TRUE(exchange.Ask({2}, 1000));
  ASSERT_TRUE(exchange.Ask({3}, 2000));
  // Behind by the most: no more questions until it catches up.
  EXPECT_FALSE(exchange.Ask({4}, 3000).has_value());
  EXPECT_EQ(exchange.OldestWait(3000), 3000u);
  // Two answers in one read, the second cut in half.
  const std::string both = Answer(1, {{1, 1, true}}) + Answer(2, {{2, 2, true}});
  ASSERT_TRUE(exchange.Received(both.substr(0, both.size() - 3)));
  ASSERT_TRUE(exchange.Received(both.substr(both.size() - 3)));
  const platform::WindowReport report = exchange.TakeReport();
  ASSERT_EQ(report.windows.size(), 1u);
  EXPECT_EQ(report.windows[0].window, 2u);
  EXPECT_EQ(exchange.OldestWait(3000), 1000u);
  EXPECT_EQ(exchange.Ask({5}, 3000), std::optional<std::string>("ask 4 5\n"));
  ASSERT_TRUE(exchange.Received(Answer(3, {}) + Answer(4, {})));
  EXPECT_EQ(exchange.OldestWait(4000), 0u);
  EXPECT_TRUE(exchange.TakeReport().heard);
}

TEST(AgentExchange, WaitsAcrossTheClocksWrap) {
  AgentExchange exchange;
  ASSERT_TRUE(exchange.Ask({1}, 0xFFFFF000u));
  EXPECT_EQ(exchange.OldestWait(0x1000u), 0x2000u);
}

TEST(AgentExchange, AnAgentThatBreaksTheConversationIsBelievedNoMore) {
  struct Case {
    const char* name;
    int asked;
    std::string received;
  };
  const Case cases[] = {
      {"an answer to nothing asked", 0, Answer(1, {})},
      {"an answer out of turn", 2, Answer(2, {})},
      {"an answer twice", 1, Answer(1, {}) + Answer(1, {})},
      {"an answer to a question never asked", 1, Answer(7, {})},
      {"a line that is no answer", 1, "ask 1\n"},
      {"a malformed answer", 1, "windows 1 5:6\n"},
      {"an overlong line", 1, std::string(platform::win32::kLongestAnswer + 1, '1')},
  };
  for (const Case& c : cases) {
    AgentExchange exchange;
    for (int i = 0; i < c.asked; ++i) ASSERT_TRUE(exchange.Ask({1}, 0)) << c.name;
    EXPECT_FALSE(exchange.Received(c.received)) << c.name;
    EXPECT_FALSE(exchange.TakeReport().heard) << c.name;
    // Nothing after that counts, a good answer neither.
    EXPECT_FALSE(exchange.Ask({1}, 0).has_value()) << c.name;
    EXPECT_FALSE(exchange.Received(Answer(1, {}))) << c.name;
    EXPECT_FALSE(exchange.TakeReport().heard) << c.name;
  }
}

}  // namespace

// The agent runs as the console user, who can make it say anything: a
// window of a process the question did not name (another user's program,
// or one asked about only in an earlier question) counts for nothing.
TEST(AgentExchange, KeepsOnlyWindowsOfTheProcessesItsQuestionNamed) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> asked;
    std::vector<WindowAnswer> answered;
    std::vector<std::uint64_t> kept;  // the windows reported
  };
  const Case cases[] = {
      {"the processes asked about", {10, 11}, {{1, 10, false}, {2, 11, true}}, {1, 2}},
      {"a process nobody asked about", {10, 11}, {{1, 10, true}, {3, 12, false}}, {1}},
      {"only processes nobody asked about", {10}, {{3, 12, false}, {4, 13, false}}, {}},
      {"a question about nothing", {}, {{3, 12, false}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentExchange exchange;
    ASSERT_TRUE(exchange.Ask(c.asked, 0));
    ASSERT_TRUE(exchange.Received(Answer(1, c.answered)));
    const platform::WindowReport report = exchange.TakeReport();
    EXPECT_TRUE(report.heard);
    std::vector<std::uint64_t> kept;
    for (const WindowAnswer& window : report.windows) kept.push_back(window.window);
    EXPECT_EQ(kept, c.kept);
  }
}

// Each answer is held to its own question, not to any question asked.
TEST(AgentExchange, AnAnswerIsHeldToItsOwnQuestion) {
  AgentExchange exchange;
  ASSERT_TRUE(exchange.Ask({10}, 0));
  ASSERT_TRUE(exchange.Ask({20}, 1000));
  ASSERT_TRUE(exchange.Received(Answer(1, {{1, 20, false}, {2, 10, true}})));
  platform::WindowReport report = exchange.TakeReport();
  ASSERT_EQ(report.windows.size(), 1u);
  EXPECT_EQ(report.windows[0].window, 2u);
  ASSERT_TRUE(exchange.Received(Answer(2, {{1, 20, false}, {2, 10, true}})));
  report = exchange.TakeReport();
  ASSERT_EQ(report.windows.size(), 1u);
  EXPECT_EQ(report.windows[0].window, 1u);
}
