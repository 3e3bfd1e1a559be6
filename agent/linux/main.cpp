// vessik-agent: judges, for the service, whether the console user's X11
// windows answer pings (agent_loop.h). The service starts it as the console
// user with the session's environment and its end of their channel on
// descriptor 3.
#include <csignal>

#include "agent/linux/agent_loop.h"
#include "platform/posix/console/agent_messages.h"

int main() {
  // A display connection that breaks must not end the agent by signal.
  std::signal(SIGPIPE, SIG_IGN);
  return x11_agent::RunAgent(platform::posix::kAgentChannelFd);
}
