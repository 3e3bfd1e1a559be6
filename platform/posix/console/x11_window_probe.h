// The Linux binding of window_probe.h: X11's _NET_WM_PING, judged by
// vessik-agent (agent/linux/), which runs as the console user in that
// user's X session. The service starts the agent on the first check that
// asks, beside its own executable, when the console session is an X11 one;
// starts it again when it ends or keeps silent (paced: agent_pacing.h); ends
// it when the console user or session changes, on Stop and when the probe
// goes. Each check asks the agent about the processes named and returns the
// agent's answer to the check before.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/base/descriptor_closer.h"
#include "platform/posix/console/agent_pacing.h"
#include "platform/posix/console/console_user.h"
#include "platform/posix/console/x11_agent_process.h"
#include "platform/posix/follow/child_reaper.h"
#include "platform/window_probe.h"

namespace platform::posix {

// What Describe judges by.
struct X11TestingFacts {
  bool someoneCounts = false;  // a user at the console counts (console_user.h)
  std::string sessionClass;    // logind's, of the console's active session
  std::string sessionType;
  bool hasDisplay = false;     // the session's environment names a DISPLAY
  bool agentThere = false;     // vessik-agent is an executable file
  bool libraryLoads = false;   // libxcb.so.1 can be loaded
};

// How windows are judged with those facts. The watchdog protocol is
// offered to every launch on Linux, whatever the display.
WindowTesting JudgeX11Testing(const X11TestingFacts& facts);

// Where the probe finds what it asks; tests hand in their own.
struct X11ProbeSources {
  // The user at the console for each check (console_user_cache.h).
  std::function<std::unique_ptr<ConsoleUser>()> consoleUser;
  // seat0 asked afresh, for Describe.
  std::function<ConsoleLookup()> lookUpConsole;
  std::function<std::chrono::steady_clock::time_point()> now;
};

// The sources of the real service: the cache of seat0, logind, the steady
// clock.
X11ProbeSources LogindProbeSources();

class X11WindowProbe final : public WindowProbe {
 public:
  // An agent that has not answered for this long is ended and started anew.
  static constexpr std::chrono::seconds kSilence{60};

  // `agentPath`: vessik-agent's file; `runtimeBase`: the users' runtime
  // folders (launch_environment.h); `closer`: where descriptors the agent's
  // user passes on the channel are closed.
  X11WindowProbe(std::string agentPath, std::string runtimeBase, X11ProbeSources sources,
                 std::shared_ptr<DescriptorCloser> closer = std::make_shared<DescriptorCloser>());
  ~X11WindowProbe() override;

  // Asks the agent about the launches of the console user in its session
  // (the agent's user); nothing where the console session is no X11 one.
  WindowReport Probe(const ProcessesOf& processesOf) override;
  void Stop() override;
  WindowTesting Describe() override;

  // The running agent's process, or -1 (for tests).
  pid_t AgentPid() const { return agent_ ? agent_->Pid() : -1; }

 private:
  // Who the agent runs for: another user, session or display means another
  // agent.
  struct AgentKey {
    uid_t uid = 0;
    std::string session;
    std::vector<std::string> environment;
    bool operator==(const AgentKey& other) const = default;
  };

  void EndAgent();
  void StartAgent(const ConsoleUser& user, AgentKey key, std::chrono::steady_clock::time_point now);
  WindowReport TakeReport(std::chrono::steady_clock::time_point now);

  std::string agentPath_;
  std::string runtimeBase_;
  X11ProbeSources sources_;
  std::shared_ptr<ChildReaper> reaper_ = std::make_shared<ChildReaper>();
  std::shared_ptr<DescriptorCloser> closer_;
  std::unique_ptr<X11AgentProcess> agent_;
  AgentKey key_;
  AgentPacing pacing_;
  std::chrono::steady_clock::time_point lastHeard_{};
  std::uint32_t sequence_ = 0;
  std::set<std::uint32_t> askedPids_;  // of the question the next answer is to
};

}  // namespace platform::posix
