// vessik-agent's life: it waits for the service's questions on its end of
// the pair (descriptor 3) and for events from the X display; for each
// question it finds the windows of the processes named, pings them and
// answers with its judgement of each. It ends when the service closes the
// pair (the service stopped or went away) or the display goes. It never
// ends any other process.
#pragma once

namespace x11_agent {

// How the agent ended, as its exit code.
enum ExitCode : int {
  kServiceWentAway = 0,
  kNoChannel = 2,    // descriptor 3 is not a SOCK_SEQPACKET socket
  kNoLibrary = 3,    // libxcb.so.1 could not be loaded
  kNoDisplay = 4,    // the display could not be reached
  kDisplayLost = 5,  // the display's connection broke
};

ExitCode RunAgent(int channelFd);

}  // namespace x11_agent
