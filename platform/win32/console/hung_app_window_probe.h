// The Windows binding of window_probe.h: VessikAgent.exe, started in the
// console session as the console user on its interactive desktop (a
// service in session 0 sees none of that session's windows), asked over a
// pipe only that agent may use which top-level windows the processes have
// and whether IsHungAppWindow calls them hung. The agent is started when
// first asked, again (paced) when it ends, goes silent or breaks the
// conversation, anew when the console user changes, and ended by Stop and
// with the object. Nothing here waits: an answer is read at the next check.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/console/agent_exchange.h"
#include "platform/win32/console/agent_pipe.h"
#include "platform/win32/console/agent_restarts.h"
#include "platform/win32/console/user_process.h"
#include "platform/window_probe.h"

namespace platform::win32 {

class AgentProcess;

// The agent's file name, installed beside Vessik.exe.
inline constexpr char kAgentFileName[] = "VessikAgent.exe";

struct AgentLaunching {
  // VessikAgent.exe's full path.
  std::string agentPath;
  // The desktop it runs on: the console user's, but for a test that shows
  // what another window station sees.
  std::string desktop = kInteractiveDesktop;
  // Who the pipe's client is: the system's answer, but for a test build
  // where Wine gives none.
  PipeClientReader readClient = &ReadPipeClient;
  // False for a looking tool: Describe only, and Probe never starts an
  // agent.
  bool startsAgent = true;
};

class HungAppWindowProbe final : public WindowProbe {
 public:
  explicit HungAppWindowProbe(AgentLaunching launching);
  ~HungAppWindowProbe() override;

  // Asks the agent about the launches of the console user (its SID) in the
  // agent's session.
  WindowReport Probe(const ProcessesOf& processesOf) override;
  void Stop() override;
  // No agent file: NoAgent; nobody at the console: NobodyAtConsole; else
  // HungAppWindow. Starts nothing.
  WindowTesting Describe() override;

 private:
  // Starts the agent for the console user `token` logged on as
  // `logonSid`; false when it could not be (tried again later).
  bool StartAgent(HANDLE token, const std::string& logonSid, std::uint32_t nowMs);
  // Accepts the agent's connection once it comes, refusing any other.
  bool Accepted(std::uint32_t nowMs);
  WindowReport Converse(const ProcessesOf& processesOf, std::uint32_t nowMs);
  void EndAgent();

  AgentLaunching launching_;
  AgentRestarts restarts_;
  // The agent and everything of its conversation: all set, or all empty.
  std::unique_ptr<AgentPipe> pipe_;
  std::unique_ptr<AgentProcess> agent_;
  std::unique_ptr<AgentExchange> exchange_;
  std::string agentLogonSid_;
  // Whom the agent runs as: the user's SID and its session.
  SessionUser agentUser_;
  std::uint32_t startedAtMs_ = 0;
  bool accepted_ = false;
};

}  // namespace platform::win32
