// What the service and VessikAgent.exe say to each other over their pipe:
// one line of printable ASCII per message, ended by "\n".
//   question (service): "ask <seq>[ <pid>]..."
//   answer (agent):     "windows <seq>[ <window>:<pid>:<a|h>]..."
// Numbers are decimal; "a" is a window that answers, "h" one the system
// calls hung. Both sides read strictly and within fixed bounds: a line
// that is too long or not exactly one message ends the conversation.
// Free of Windows headers, so the native tests table it and the agent
// shares it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_probe.h"

namespace platform::win32 {

// The most processes one question names; more are left out.
inline constexpr std::size_t kMostAskedPids = 4096;
// The most windows one answer names; more are left out.
inline constexpr std::size_t kMostAnsweredWindows = 4096;
// The longest lines, "\n" not counted: room for the most of each.
inline constexpr std::size_t kLongestQuestion = 64 * 1024;
inline constexpr std::size_t kLongestAnswer = 192 * 1024;

struct AgentQuestion {
  std::uint32_t seq = 0;
  std::vector<std::uint32_t> pids;
  bool operator==(const AgentQuestion&) const = default;
};

struct AgentAnswer {
  std::uint32_t seq = 0;
  std::vector<WindowAnswer> windows;
};

// The line of each, "\n" included.
std::string QuestionLine(const AgentQuestion& question);
std::string AnswerLine(const AgentAnswer& answer);

// The message `line` (without its "\n") holds, or nullopt when it is not
// exactly one: another word, a number with anything but digits or out of
// range, a doubled or trailing blank, too many entries, too long a line.
std::optional<AgentQuestion> ParseQuestion(std::string_view line);
std::optional<AgentAnswer> ParseAnswer(std::string_view line);

// The pipe's name for `randomHex`: "\\.\pipe\vessik-agent-<randomHex>".
std::string AgentPipeName(const std::string& randomHex);
// True for a name AgentPipeName gives, with 8 to 64 lowercase hex digits:
// the agent opens nothing else.
bool IsAgentPipeName(std::string_view name);

// Bytes as they arrive, cut into whole lines.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t longest) : longest_(longest) {}
  void Add(std::string_view bytes);
  // The next whole line without its "\n"; nullopt until one has come.
  std::optional<std::string> Next();
  // A line has grown past the bound: the sender is not to be believed.
  bool Overlong() const { return overlong_; }

 private:
  std::size_t longest_;
  std::string pending_;
  bool overlong_ = false;
};

}  // namespace platform::win32
