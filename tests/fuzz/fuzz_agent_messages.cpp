// The messages between the service and vessik-agent, read as the service
// reads the agent's (a stranger's words) and the agent the service's:
// whatever is taken is within the bounds and is exactly the text its writer
// would have made of it; a text of any length is read without harm.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "platform/posix/console/agent_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::posix;
  const std::string text = fuzz::ExpandRuns(data, size, kAgentMessageMax + 16);
  if (const std::optional<AgentAnswer> answer = ParseAnswer(text)) {
    fuzz::Require(text.size() <= kAgentMessageMax, "an answer taken is within the size bound");
    fuzz::Require(answer->windows.size() <= kAgentMaxWindows, "an answer taken names few enough windows");
    for (const platform::WindowAnswer& window : answer->windows) {
      fuzz::Require(window.window != 0 && window.window <= 0xffffffffu && window.pid != 0,
                    "windows and processes are named, within 32 bits");
    }
    fuzz::Require(AnswerText(*answer) == text, "an answer taken is the text its writer makes");
  }
  if (const std::optional<AgentQuestion> question = ParseQuestion(text)) {
    fuzz::Require(question->pids.size() <= kAgentMaxPids, "a question taken names few enough processes");
    fuzz::Require(QuestionText(*question) == text, "a question taken is the text its writer makes");
  }
  return 0;
}
