/*
 * Matches the pipe's client against the started agent; the first check that fails decides the
 * verdict.
 */
#include "platform/win32/console/pipe_client_check.h"

namespace platform::win32 {

PipeClientVerdict JudgePipeClient(const StartedAgent& agent, const PipeClient& client) {
  if (!agent.running || agent.pid == 0) return PipeClientVerdict::AgentGone;
  if (client.pid == 0) return PipeClientVerdict::UnknownClient;
  if (client.pid != agent.pid) return PipeClientVerdict::OtherProcess;
  // A session that could not be read is refused like a wrong one.
  if (!client.session || *client.session != agent.session) return PipeClientVerdict::OtherSession;
  return PipeClientVerdict::Accept;
}

}  // namespace platform::win32
