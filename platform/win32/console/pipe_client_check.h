// Whether the client connected to the agent's pipe is the agent the
// service started: its process id is the agent's, whose process the service
// holds open and which still runs (so the id cannot have passed to another
// process), and its session is the agent's. Anything else is refused, and
// the pipe waits for the next client. Free of Windows headers, so the
// native tests table it.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::win32 {

// The agent as the service started it.
struct StartedAgent {
  bool running = false;  // its process, held open by the service, runs
  std::uint32_t pid = 0;
  std::uint32_t session = 0;
};

// The pipe's client as the system names it (GetNamedPipeClientProcessId,
// GetNamedPipeClientSessionId); 0 or nullopt where the system did not say.
struct PipeClient {
  std::uint32_t pid = 0;
  std::optional<std::uint32_t> session;
};

enum class PipeClientVerdict {
  Accept,
  AgentGone,      // the agent the service started has ended
  UnknownClient,  // the system did not say which process the client is
  OtherProcess,   // a process that is not the agent
  OtherSession,   // the agent's id, but in another session (or none said)
};

PipeClientVerdict JudgePipeClient(const StartedAgent& agent, const PipeClient& client);

}  // namespace platform::win32
