// The messages between the service and vessik-agent, one message per
// packet of their SOCK_SEQPACKET pair, in plain ASCII:
//
//   question (service to agent)  "ask <sequence> <pid> <pid> ...\n"
//   answer (agent to service)    "answer <sequence>\n" then one line per
//                                window: "<window> <pid> <1|0>\n" (1: it
//                                answers; 0: a ping went unanswered)
//
// Numbers are decimal without sign or leading zeros. The agent runs as the
// console user, so the service reads what it says as a stranger's words:
// sizes and counts are bounded and anything malformed is dropped whole.
// OS-free: the agent and the service's binding build and parse the same
// text, and the unit tests table it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_probe.h"

namespace platform::posix {

// The agent's file name, beside the service's own executable.
constexpr char kAgentFileName[] = "vessik-agent";
// The X client library the agent loads; a machine without it runs no agent.
constexpr char kXcbLibraryName[] = "libxcb.so.1";
// The descriptor on which the agent finds its end of the pair.
constexpr int kAgentChannelFd = 3;
// The largest message either side sends or accepts, in bytes.
constexpr std::size_t kAgentMessageMax = 65536;
// The most processes one question names; more are left out.
constexpr std::size_t kAgentMaxPids = 4096;
// The most windows one answer names; more are left out.
constexpr std::size_t kAgentMaxWindows = 2048;

struct AgentQuestion {
  std::uint32_t sequence = 0;
  std::vector<std::uint32_t> pids;
};

struct AgentAnswer {
  std::uint32_t sequence = 0;  // the question's
  std::vector<WindowAnswer> windows;
};

// The texts, at most kAgentMaxPids processes or kAgentMaxWindows windows.
std::string QuestionText(const AgentQuestion& question);
std::string AnswerText(const AgentAnswer& answer);

// nullopt for anything that is not exactly such a text within the bounds:
// a window id or pid of 0 or beyond 32 bits, a repeated window, an unknown
// word, a missing newline.
std::optional<AgentQuestion> ParseQuestion(std::string_view text);
std::optional<AgentAnswer> ParseAnswer(std::string_view text);

}  // namespace platform::posix
