// vessik-agent: judges, for the service, whether the console user's X11
// windows answer pings (agent_loop.h). The service starts it as the console
// user with the session's environment and its end of their channel on
// descriptor 3.
#include <sys/prctl.h>

#include <csignal>

#include "agent/linux/agent_loop.h"
#include "platform/posix/console/agent_messages.h"

int main() {
  // Its answers are the service's evidence: the console user may not attach
  // a debugger and write them (only root may, nor read its memory). The
  // service needs nothing of it but the channel and its process handle.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // A display connection that breaks must not end the agent by signal.
  std::signal(SIGPIPE, SIG_IGN);
  return x11_agent::RunAgent(platform::posix::kAgentChannelFd);
}
