// The texts between the service and vessik-agent: what each side writes is
// what the other reads, and anything else is dropped whole.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/console/agent_messages.h"

namespace {

using platform::WindowAnswer;
using platform::posix::AgentAnswer;
using platform::posix::AgentQuestion;
using platform::posix::AnswerText;
using platform::posix::kAgentMaxPids;
using platform::posix::kAgentMaxWindows;
using platform::posix::kAgentMessageMax;
using platform::posix::ParseAnswer;
using platform::posix::ParseQuestion;
using platform::posix::QuestionText;

// The fixed texts pin the wire form itself. The round trips below them would still pass if writer
// and reader changed together.
TEST(AgentMessagesTest, QuestionsAndAnswersAreWrittenAsTheOtherSideReadsThem) {
  // 4294967295 is 2^32 - 1, the largest pid the reader takes; one more is refused as Beyond32Bits
  // below.
  EXPECT_EQ(QuestionText({7, {100, 4294967295u}}), "ask 7 100 4294967295\n");
  EXPECT_EQ(QuestionText({0, {}}), "ask 0\n");
  // The first line carries the sequence, then each window has its own line of window, pid and 1 or
  // 0 for answering.
  EXPECT_EQ(AnswerText({7, {{8388609, 100, true}, {8388620, 200, false}}}),
            "answer 7\n8388609 100 1\n8388620 200 0\n");
  EXPECT_EQ(AnswerText({3, {}}), "answer 3\n");

  const std::optional<AgentQuestion> question = ParseQuestion(QuestionText({9, {1, 2, 3}}));
  ASSERT_TRUE(question);
  EXPECT_EQ(question->sequence, 9u);
  EXPECT_EQ(question->pids, (std::vector<std::uint32_t>{1, 2, 3}));

  const std::optional<AgentAnswer> answer = ParseAnswer(AnswerText({9, {{5, 1, true}, {6, 2, false}}}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->sequence, 9u);
  // Asserted, not expected, because the lines below index both windows and a shorter vector would
  // be read out of bounds.
  ASSERT_EQ(answer->windows.size(), 2u);
  EXPECT_EQ(answer->windows[0].window, 5u);
  EXPECT_EQ(answer->windows[0].pid, 1u);
  EXPECT_TRUE(answer->windows[0].answering);
  EXPECT_EQ(answer->windows[1].window, 6u);
  EXPECT_FALSE(answer->windows[1].answering);
}

// Past the bounds, the writer leaves the rest out rather than write a text
// the reader refuses.
TEST(AgentMessagesTest, WritersStayWithinTheBounds) {
  // Ten pids over the limit, each ten digits long, so the text is as long as the pids can make it.
  // The repeats are deliberate: a question may name a pid twice, while an answer may not name a
  // window twice.
  AgentQuestion many{1, std::vector<std::uint32_t>(kAgentMaxPids + 10, 4294967295u)};
  const std::string question = QuestionText(many);
  EXPECT_LE(question.size(), kAgentMessageMax);
  ASSERT_TRUE(ParseQuestion(question));
  // Exactly the limit comes back, so the writer drops only the surplus and not the whole list.
  EXPECT_EQ(ParseQuestion(question)->pids.size(), kAgentMaxPids);

  AgentAnswer full{4294967295u, {}};
  // Counting down from the top keeps each window different, as ParseAnswer refuses a window named
  // twice, and keeps the numbers at their longest for the size check.
  for (std::uint32_t i = 0; i < kAgentMaxWindows + 10; ++i) full.windows.push_back({4294967295u - i, 4294967295u, false});
  const std::string answer = AnswerText(full);
  EXPECT_LE(answer.size(), kAgentMessageMax);
  ASSERT_TRUE(ParseAnswer(answer));
  EXPECT_EQ(ParseAnswer(answer)->windows.size(), kAgentMaxWindows);
}

struct Refused {
  const char* name;
  // A std::string and not a char pointer, so that a text can hold a zero byte and go on after it.
  std::string text;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

// Zero times gives an empty string.
std::string Repeated(const std::string& part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text.append(part);
  return text;
}

class RefusedQuestion : public testing::TestWithParam<Refused> {};

// The reader returns an empty optional for the whole text; the numbers before the fault are not
// handed over.
TEST_P(RefusedQuestion, IsDropped) { EXPECT_FALSE(ParseQuestion(GetParam().text)); }

// Nul gives its length, 9, because the literal would otherwise end at the zero byte. With N for
// kAgentMaxPids, TooManyPids is 5 + 2(N + 1) + 1 = 2N + 8 bytes. The writer test shows that 11N +
// 6 bytes fit, so the count alone refuses it. TooLong has at least kAgentMessageMax + 5 bytes.
INSTANTIATE_TEST_SUITE_P(
    AgentMessagesTest, RefusedQuestion,
    testing::Values(Refused{"Empty", ""}, Refused{"NoNewline", "ask 1 2"}, Refused{"TwoLines", "ask 1\nask 2\n"},
                    Refused{"OtherWord", "tell 1 2\n"}, Refused{"NoSequence", "ask\n"},
                    Refused{"DoubleBlank", "ask 1  2\n"}, Refused{"TrailingBlank", "ask 1 2 \n"},
                    Refused{"PidZero", "ask 1 0\n"}, Refused{"Signed", "ask 1 +2\n"},
                    Refused{"Negative", "ask 1 -2\n"}, Refused{"LeadingZero", "ask 1 02\n"},
                    Refused{"Beyond32Bits", "ask 1 4294967296\n"}, Refused{"Letters", "ask 1 2x\n"},
                    Refused{"CarriageReturn", "ask 1 2\r\n"}, Refused{"Nul", std::string("ask 1 2\0\n", 9)},
                    Refused{"TooManyPids", "ask 1" + Repeated(" 1", kAgentMaxPids + 1) + "\n"},
                    Refused{"TooLong", "ask 1" + Repeated(" 1", kAgentMessageMax / 2) + "\n"}),
    [](const testing::TestParamInfo<Refused>& c) { return std::string(c.param.name); });

// A fixture of its own, because a suite's cases run through every TEST_P of its fixture and these
// texts are meant for ParseAnswer alone.
class RefusedAnswer : public testing::TestWithParam<Refused> {};

TEST_P(RefusedAnswer, IsDropped) { EXPECT_FALSE(ParseAnswer(GetParam().text)); }

// OtherWord is a well-formed question, so a text sent the wrong way is refused too.
// SameWindowTwice differs in pid and answering, which shows that the window number alone decides.
INSTANTIATE_TEST_SUITE_P(
    AgentMessagesTest, RefusedAnswer,
    testing::Values(Refused{"Empty", ""}, Refused{"NoNewline", "answer 1"},
                    Refused{"LastLineUnended", "answer 1\n5 6 1"}, Refused{"OtherWord", "ask 1\n"},
                    Refused{"SequenceMissing", "answer\n"}, Refused{"EmptyLine", "answer 1\n\n"},
                    Refused{"TwoFields", "answer 1\n5 6\n"}, Refused{"FourFields", "answer 1\n5 6 1 1\n"},
                    Refused{"AnsweringTwo", "answer 1\n5 6 2\n"}, Refused{"WindowZero", "answer 1\n0 6 1\n"},
                    Refused{"PidZero", "answer 1\n5 0 1\n"}, Refused{"WindowBeyond32Bits", "answer 1\n4294967296 6 1\n"},
                    Refused{"SameWindowTwice", "answer 1\n5 6 1\n5 7 0\n"},
                    Refused{"TooManyWindows", "answer 1\n" + [] {
                      std::string lines;
                      // Windows start at 1 and differ, since a zero or a repeat would be refused
                      // for its own sake and hide the check on the count.
                      for (std::size_t i = 1; i <= kAgentMaxWindows + 1; ++i) lines += std::to_string(i) + " 1 1\n";
                      return lines;
                    }()},
                    Refused{"TooLong", "answer 1\n" + Repeated("1", kAgentMessageMax) + " 1 1\n"}),
    [](const testing::TestParamInfo<Refused>& c) { return std::string(c.param.name); });

}  // namespace
