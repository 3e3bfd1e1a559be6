/*
 * Makes a packet socket pair for the service and the agent, sends without waiting, and accepts
 * only packets the kernel attributes to the expected process and user. Open prepares the service's
 * end fully before it gives the agent's end away. Receive reads packets, passes descriptors that
 * came along to the shared DescriptorCloser and drops what does not match. Close, used by the
 * destructor and the move assignment, hands the socket itself to that closer as well.
 */
#include "platform/posix/console/agent_channel.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/base/passed_descriptors.h"

namespace platform::posix {
namespace {

constexpr int kMostDropped = 64;

}  // namespace

AgentChannel AgentChannel::Open(ScopedFd& agentEnd, uid_t agentUser, std::shared_ptr<DescriptorCloser> closer,
                                PassedDescriptors passed) {
  int ends[2];
  if (!closer || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return {};
  ScopedFd service(ends[0]), agent(ends[1]);
  const int on = 1;
  if (::setsockopt(service.Get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      ::fcntl(service.Get(), F_SETFL, ::fcntl(service.Get(), F_GETFL) | O_NONBLOCK) != 0) {
    return {};
  }
  // ENOPROTOOPT means the kernel lacks the option; the channel still opens, and Receive deals with
  // descriptors as they arrive.
  if (passed == PassedDescriptors::Refused) {
    // Before the agent has its end: nothing can be queued on ours yet.
    if (const int refused = RefusePassedDescriptors(service.Get()); refused != 0 && refused != ENOPROTOOPT) return {};
  }
  agentEnd = std::move(agent);
  return AgentChannel(std::move(service), agentUser, std::move(closer));
}

AgentChannel& AgentChannel::operator=(AgentChannel&& other) noexcept {
  if (this != &other) {
    // The old socket goes to the old closer under the old owner, so this comes before either is
    // replaced.
    Close();
    fd_ = std::move(other.fd_);
    owner_ = other.owner_;
    closer_ = std::move(other.closer_);
  }
  return *this;
}

void AgentChannel::Close() {
  if (fd_ && closer_) closer_->Close(std::move(fd_), owner_);
}

bool AgentChannel::Send(std::string_view text) {
  if (!fd_) return false;
  ssize_t sent;
  do {
    // With MSG_NOSIGNAL a vanished agent gives an error here instead of SIGPIPE.
    sent = ::send(fd_.Get(), text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(text.size());
}

AgentChannel::Read AgentChannel::Receive(pid_t pid, uid_t uid, std::size_t maxBytes, std::string& text) {
  if (!fd_) return Read::Closed;
  std::vector<char> buffer(maxBytes + 1);  // one byte more tells a longer packet
  alignas(cmsghdr) std::array<char, kReceiveControlSpace> control;
  // Dropped packets are bounded too: a stranger that keeps sending cannot
  // hold the caller.
  for (int dropped = 0; dropped < kMostDropped; ++dropped) {
    if (closer_->Saturated(owner_)) return Read::Nothing;
    // Rebuilt on each pass because ::recvmsg overwrites the control length and the flags.
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    const ssize_t got = ::recvmsg(fd_.Get(), &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno == EAGAIN ? Read::Nothing : Read::Closed;
    // Done before the packet is judged, so that descriptors of a dropped packet are dealt with
    // too.
    const ReceivedControl received = TakeControl(message, *closer_, owner_);
    if (got == 0 && received.descriptors == 0) return Read::Closed;
    // With maxBytes 100, a 101-byte packet fits the buffer but fails the size test; a longer one
    // also sets MSG_TRUNC.
    const bool whole = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0 &&
                       static_cast<std::size_t>(got) <= maxBytes;
    if (whole && received.descriptors == 0 && received.hasSender && received.sender.pid == pid &&
        received.sender.uid == uid) {
      text.assign(buffer.data(), static_cast<std::size_t>(got));
      return Read::Packet;
    }
  }
  // Packets may still be waiting after 64 passes, and interrupted reads use up passes too.
  return Read::Nothing;
}

}  // namespace platform::posix
