// The service's end of its channel with vessik-agent: a SOCK_SEQPACKET pair
// made before the agent starts, whose other end the agent alone gets (as
// descriptor 3). The service's end never blocks and receives each sender's
// credentials from the kernel (SO_PASSCRED): a packet counts only when it
// comes from the agent process the service started, as the user it started
// it as.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

class AgentChannel {
 public:
  // A closed channel.
  AgentChannel() = default;
  // Makes the pair: the service's end in the channel, the agent's in
  // `agentEnd` (close-on-exec, as every descriptor of the service). A closed
  // channel when the pair could not be made.
  static AgentChannel Open(ScopedFd& agentEnd);

  bool IsOpen() const { return fd_.IsValid(); }
  // One packet; false when it cannot go now (the agent is not reading, or
  // has gone).
  bool Send(std::string_view text);

  enum class Read { Packet, Nothing, Closed };
  // The next packet from process `pid` running as `uid`, at most
  // `maxBytes` long. Packets of any other sender, longer ones and those
  // without credentials are dropped unread. Nothing: no packet waits;
  // Closed: the agent's end is closed.
  Read Receive(pid_t pid, uid_t uid, std::size_t maxBytes, std::string& text);

 private:
  explicit AgentChannel(ScopedFd fd) : fd_(std::move(fd)) {}

  ScopedFd fd_;
};

}  // namespace platform::posix
