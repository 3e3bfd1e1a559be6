// The lines between the service and its agent: what is written reads back
// exactly, and everything that is not exactly one message is refused.
#include "platform/win32/console/agent_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::WindowAnswer;
using platform::win32::AgentAnswer;
using platform::win32::AgentQuestion;
using platform::win32::LineSplitter;

// A line is written with its '\n' but parsed without it, the form LineSplitter hands out, so each
// read cuts the last byte first. Text and fields are both compared, since a writer and a reader
// that shared one mistake would still agree with each other.
TEST(AgentProtocol, QuestionsAndAnswersReadBack) {
  // The edges of a question: no process at all, process id 0, and 4294967295, the largest 32-bit
  // value, both as an id and as the sequence number.
  const AgentQuestion questions[] = {{1, {}}, {7, {4, 4294967295u, 0}}, {4294967295u, {12}}};
  for (const AgentQuestion& question : questions) {
    const std::string line = platform::win32::QuestionLine(question);
    // An ASSERT, because the next line drops the last byte whatever it is; without the '\n' it
    // would cut a digit and report a misleading mismatch.
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(platform::win32::ParseQuestion(std::string_view(line).substr(0, line.size() - 1)), question) << line;
  }
  EXPECT_EQ(platform::win32::QuestionLine({3, {10, 20}}), "ask 3 10 20\n");

  // A window is a 64-bit number and a pid a 32-bit one, so the largest of each must survive. The
  // flag is written as a letter: true becomes "a", false becomes "h", as in 65538:4294967295:h.
  const AgentAnswer answer{9, {{18446744073709551615ull, 12, true}, {65538, 4294967295u, false}}};
  const std::string line = platform::win32::AnswerLine(answer);
  EXPECT_EQ(line, "windows 9 18446744073709551615:12:a 65538:4294967295:h\n");
  const auto read = platform::win32::ParseAnswer(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->seq, 9u);
  ASSERT_EQ(read->windows.size(), 2u);
  EXPECT_EQ(read->windows[0].window, 18446744073709551615ull);
  EXPECT_TRUE(read->windows[0].answering);
  EXPECT_EQ(read->windows[1].pid, 4294967295u);
  EXPECT_FALSE(read->windows[1].answering);
  // An answer that lists no windows is a full answer, not a broken one.
  EXPECT_TRUE(platform::win32::ParseAnswer("windows 1").has_value());
}

TEST(AgentProtocol, RefusesWhatIsNotExactlyOneMessage) {
  // Blanks count exactly: one between fields, none before or after. Numbers are digits alone,
  // without a sign. 4294967296 is 2^32, which would turn into 0 if cut to 32 bits, and
  // 99999999999999999999 does not fit 64 bits either, so a range check made after the conversion
  // would come too late.
  const char* questions[] = {"",          "ask",          "ask ",        "ask 1 ",      " ask 1",
                             "ask  1",    "ask 1  2",     "ask x",       "ask 1 -2",    "ask 1 +2",
                             "ask 1 2x",  "ask 4294967296", "ask 1 99999999999999999999", "asks 1",
                             "windows 1", "ASK 1",        "ask 1\r",     "ask 1\t2"};
  for (const char* line : questions) EXPECT_FALSE(platform::win32::ParseQuestion(line).has_value()) << line;
  // The two numbers of an entry have different limits: 4294967296 is one too many for the pid,
  // 18446744073709551616 one too many for the window. An entry has exactly three parts and its
  // flag is exactly one letter, so "ah" and a closing colon are refused.
  const char* answers[] = {"",
                           "windows",
                           "windows 1 ",
                           "windows 1 5:6",
                           "windows 1 5:6:",
                           "windows 1 5:6:x",
                           "windows 1 5:6:ah",
                           "windows 1 5::a",
                           "windows 1 :6:a",
                           "windows 1 5:6:a:",
                           "windows 1 5:4294967296:a",
                           "windows 1 18446744073709551616:1:a",
                           "windows 1 5:6:a  7:8:h",
                           "ask 1",
                           "windows x 5:6:a"};
  for (const char* line : answers) EXPECT_FALSE(platform::win32::ParseAnswer(line).has_value()) << line;
}

TEST(AgentProtocol, BoundsHowManyAndHowLong) {
  // Ten more than fit, each with the full ten digits. The writer drops the surplus instead of
  // failing, so its line stays one the reader accepts.
  std::vector<std::uint32_t> many(platform::win32::kMostAskedPids + 10, 4294967295u);
  const std::string question = platform::win32::QuestionLine({1, many});
  // The length limits leave out the line end, hence the minus one.
  EXPECT_LE(question.size() - 1, platform::win32::kLongestQuestion);
  const auto read = platform::win32::ParseQuestion(std::string_view(question).substr(0, question.size() - 1));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->pids.size(), platform::win32::kMostAskedPids);

  std::string tooMany = "ask 1";
  // The <= adds one pid more than the most. Here the reader refuses the whole line; it does not
  // cut it as the writer does.
  for (std::size_t i = 0; i <= platform::win32::kMostAskedPids; ++i) tooMany += " 1";
  EXPECT_FALSE(platform::win32::ParseQuestion(tooMany).has_value());

  // The longest entries there can be: " 18446744073709551615:4294967295:h" is 34 characters, and
  // the sequence number below has ten digits too. If this fits kLongestAnswer after the cut to
  // kMostAnsweredWindows, so does any answer written.
  const std::vector<WindowAnswer> windows(platform::win32::kMostAnsweredWindows + 1,
                                          WindowAnswer{18446744073709551615ull, 4294967295u, false});
  const std::string answer = platform::win32::AnswerLine({4294967295u, windows});
  EXPECT_LE(answer.size() - 1, platform::win32::kLongestAnswer);
  const auto answered = platform::win32::ParseAnswer(std::string_view(answer).substr(0, answer.size() - 1));
  ASSERT_TRUE(answered.has_value());
  EXPECT_EQ(answered->windows.size(), platform::win32::kMostAnsweredWindows);
}

TEST(AgentProtocol, PipeNamesAreTheAgentsOnly) {
  const std::string name = platform::win32::AgentPipeName("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(name, "\\\\.\\pipe\\vessik-agent-0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(platform::win32::IsAgentPipeName(name));
  // One departure each: no digits, too few, capitals, a backslash, another machine's pipe, another
  // prefix, no pipe at all, a blank.
  const char* refused[] = {"\\\\.\\pipe\\vessik-agent-",
                           "\\\\.\\pipe\\vessik-agent-0123456",
                           "\\\\.\\pipe\\vessik-agent-0123456789ABCDEF",
                           "\\\\.\\pipe\\vessik-agent-01234567\\x",
                           "\\\\server\\pipe\\vessik-agent-0123456789abcdef",
                           "\\\\.\\pipe\\other-0123456789abcdef",
                           "C:\\vessik-agent-0123456789abcdef",
                           "\\\\.\\pipe\\vessik-agent-01234567 89abcdef"};
  for (const char* other : refused) EXPECT_FALSE(platform::win32::IsAgentPipeName(other)) << other;
  // All 65 characters are hex digits, so only the length can be at fault.
  EXPECT_FALSE(platform::win32::IsAgentPipeName(platform::win32::AgentPipeName(std::string(65, 'a'))));
}

TEST(LineSplitter, CutsLinesWhereverTheBytesBreak) {
  LineSplitter lines(16);
  lines.Add("ask 1 2");
  EXPECT_FALSE(lines.Next().has_value());
  // One chunk ends the first line, holds the second whole and starts a third, whose "as" must be
  // kept until the rest arrives.
  lines.Add("\nask 3\nas");
  EXPECT_EQ(lines.Next(), std::optional<std::string>("ask 1 2"));
  EXPECT_EQ(lines.Next(), std::optional<std::string>("ask 3"));
  EXPECT_FALSE(lines.Next().has_value());
  // The second '\n' ends an empty line. That comes out as "", which is not the same as no value,
  // the sign that no full line is waiting.
  lines.Add("k 4\n\n");
  EXPECT_EQ(lines.Next(), std::optional<std::string>("ask 4"));
  EXPECT_EQ(lines.Next(), std::optional<std::string>(""));
  EXPECT_FALSE(lines.Overlong());
}

TEST(LineSplitter, AnOverlongLineEndsTheConversation) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
  };
  // The limit is 16. The second case passes it only in sum, 10 + 10 = 20, so the bytes held from
  // earlier chunks must count; in the third a line end does arrive, but after 17 characters.
  const Case cases[] = {
      {"one chunk without an end", {std::string(17, 'x')}},
      {"many chunks without an end", {std::string(10, 'x'), std::string(10, 'x')}},
      {"a line end too late", {std::string(17, 'x').append("\nask 1\n")}},
  };
  for (const Case& c : cases) {
    LineSplitter lines(16);
    for (const std::string& chunk : c.chunks) {
      lines.Add(chunk);
      // Takes out what is complete after each chunk, as a reader would, so only an unfinished line
      // can build up.
      while (lines.Next()) {
      }
    }
    EXPECT_TRUE(lines.Overlong()) << c.name;
    // The state is final: even a short, whole line is not handed out any more.
    lines.Add("ask 2\n");
    EXPECT_FALSE(lines.Next().has_value()) << c.name;
  }
  // Exactly 16 characters still pass, as the line end is not counted.
  LineSplitter exact(16);
  exact.Add(std::string(16, 'x').append("\n"));
  EXPECT_EQ(exact.Next(), std::optional<std::string>(std::string(16, 'x')));
  EXPECT_FALSE(exact.Overlong());
}

}  // namespace
