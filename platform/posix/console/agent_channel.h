// The service's end of its channel with vessik-agent: a SOCK_SEQPACKET pair
// made before the agent starts, whose other end the agent alone gets (as
// descriptor 3). The service's end never blocks and receives each sender's
// credentials from the kernel (SO_PASSCRED): a packet counts only when it
// comes from the agent process the service started, as the user it started
// it as. Descriptors sent along are refused by the kernel where it can;
// elsewhere they go to a DescriptorCloser (passed_descriptors.h), and so
// does this end when it closes, with any packets still queued on it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/base/descriptor_closer.h"
#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

// Whether the service's end asks the kernel to refuse descriptors. Received
// is the kernel's default, as where it cannot refuse them: tests take that
// path on any kernel.
enum class PassedDescriptors { Refused, Received };

class AgentChannel {
 public:
  // A closed channel.
  AgentChannel() = default;
  // Makes the pair: the service's end in the channel, the agent's in
  // `agentEnd` (close-on-exec, as every descriptor of the service). What
  // the agent's user `agentUser` passes along goes to `closer`. A closed
  // channel when the pair could not be made.
  static AgentChannel Open(ScopedFd& agentEnd, uid_t agentUser, std::shared_ptr<DescriptorCloser> closer,
                           PassedDescriptors passed = PassedDescriptors::Refused);
  ~AgentChannel() { Close(); }
  AgentChannel(AgentChannel&& other) noexcept = default;
  AgentChannel& operator=(AgentChannel&& other) noexcept;

  bool IsOpen() const { return fd_.IsValid(); }
  // One packet; false when it cannot go now (the agent is not reading, or
  // has gone).
  bool Send(std::string_view text);

  enum class Read { Packet, Nothing, Closed };
  // The next packet from process `pid` running as `uid`, at most
  // `maxBytes` long. Packets of any other sender, longer ones, those
  // without credentials and those with descriptors are dropped unread.
  // Nothing: no packet waits, or the agent's user has too many descriptors
  // waiting to be closed and is not read until they are; Closed: the
  // agent's end is closed.
  Read Receive(pid_t pid, uid_t uid, std::size_t maxBytes, std::string& text);

 private:
  AgentChannel(ScopedFd fd, uid_t owner, std::shared_ptr<DescriptorCloser> closer)
      : fd_(std::move(fd)), owner_(owner), closer_(std::move(closer)) {}
  // Hands the service's end to the closer.
  void Close();

  ScopedFd fd_;
  uid_t owner_ = 0;
  std::shared_ptr<DescriptorCloser> closer_;
};

}  // namespace platform::posix
