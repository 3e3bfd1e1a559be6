// One run of vessik-agent: the service's own child, started as the console
// user in a session and process group of its own, with the session's
// environment and its end of the channel (agent_channel.h) as descriptor 3.
// Ended (and reaped, or left to the reaper) when this object goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/console/agent_channel.h"
#include "platform/posix/console/agent_messages.h"
#include "platform/posix/follow/child_reaper.h"

namespace platform::posix {

struct AgentLaunch {
  std::string program;                   // the agent's file
  std::vector<std::string> environment;  // "NAME=value" each
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

class X11AgentProcess {
 public:
  // The running agent, or nullptr when it could not be started. What the
  // agent's user passes along on the channel goes to `closer`.
  static std::unique_ptr<X11AgentProcess> Start(const AgentLaunch& launch, std::shared_ptr<ChildReaper> reaper,
                                                std::shared_ptr<DescriptorCloser> closer);
  ~X11AgentProcess();
  X11AgentProcess(const X11AgentProcess&) = delete;
  X11AgentProcess& operator=(const X11AgentProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // False once the process has ended or its end of the channel is closed.
  bool Running();
  // Sends the question; false when it cannot go now.
  bool Ask(const AgentQuestion& question);
  // Reads every packet that waits; the last well-formed answer to
  // `sequence` among them, if any. Anything else is dropped.
  std::optional<AgentAnswer> TakeAnswer(std::uint32_t sequence);

 private:
  X11AgentProcess(ScopedFd pidfd, pid_t pid, uid_t uid, AgentChannel channel, std::shared_ptr<ChildReaper> reaper);

  ScopedFd pidfd_;
  pid_t pid_;
  uid_t uid_;
  AgentChannel channel_;
  std::shared_ptr<ChildReaper> reaper_;
  bool closed_ = false;
};

}  // namespace platform::posix
