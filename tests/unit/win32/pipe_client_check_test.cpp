// Whom the agent's pipe accepts: the agent the service started, still
// running, in its own session; nobody else.
#include "platform/win32/console/pipe_client_check.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::win32::JudgePipeClient;
using platform::win32::PipeClient;
using platform::win32::PipeClientVerdict;
using platform::win32::StartedAgent;

struct Case {
  const char* name;
  StartedAgent agent;
  PipeClient client;
  PipeClientVerdict verdict;
};

// The order of the checks shows where several would fail: a gone agent comes before anything about
// the client, and a client without an id before any comparison of process or session.
TEST(PipeClientCheck, AcceptsOnlyTheRunningAgentInItsSession) {
  const StartedAgent agent{true, 4242, 1};
  // The same id and session as the running agent: Windows reuses process ids, so a match proves
  // nothing once the agent has ended.
  const StartedAgent gone{false, 4242, 1};
  // A client id of 0 means that it is not known, and an absent session counts as a wrong one. A
  // default StartedAgent is not running, so even {0, nullopt} gives AgentGone there.
  const Case cases[] = {
      {"right pid and session", agent, {4242, 1}, PipeClientVerdict::Accept},
      {"wrong pid", agent, {4243, 1}, PipeClientVerdict::OtherProcess},
      {"wrong pid, right session of another process", agent, {7, 1}, PipeClientVerdict::OtherProcess},
      {"wrong session", agent, {4242, 2}, PipeClientVerdict::OtherSession},
      {"session 0, as a service's", agent, {4242, 0}, PipeClientVerdict::OtherSession},
      {"session not said", agent, {4242, std::nullopt}, PipeClientVerdict::OtherSession},
      {"agent gone, its id and session", gone, {4242, 1}, PipeClientVerdict::AgentGone},
      {"agent gone, another process", gone, {5, 1}, PipeClientVerdict::AgentGone},
      {"no agent started", StartedAgent{}, {0, std::nullopt}, PipeClientVerdict::AgentGone},
      {"client not named", agent, {0, 1}, PipeClientVerdict::UnknownClient},
      {"client not named, nothing said", agent, {0, std::nullopt}, PipeClientVerdict::UnknownClient},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JudgePipeClient(c.agent, c.client), c.verdict) << c.name;
  }
}

}  // namespace
