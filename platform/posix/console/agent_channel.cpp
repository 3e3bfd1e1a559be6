#include "platform/posix/console/agent_channel.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::posix {
namespace {

constexpr int kMostDropped = 64;

// The sender's credentials of a received packet, when the kernel gave them
// whole.
bool CredentialsOf(msghdr& message, ucred& sender) {
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS &&
        header->cmsg_len == CMSG_LEN(sizeof sender)) {
      std::memcpy(&sender, CMSG_DATA(header), sizeof sender);
      return true;
    }
  }
  return false;
}

}  // namespace

AgentChannel AgentChannel::Open(ScopedFd& agentEnd) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return {};
  ScopedFd service(ends[0]), agent(ends[1]);
  const int on = 1;
  if (::setsockopt(service.Get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      ::fcntl(service.Get(), F_SETFL, ::fcntl(service.Get(), F_GETFL) | O_NONBLOCK) != 0) {
    return {};
  }
  agentEnd = std::move(agent);
  return AgentChannel(std::move(service));
}

bool AgentChannel::Send(std::string_view text) {
  if (!fd_) return false;
  ssize_t sent;
  do {
    sent = ::send(fd_.Get(), text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(text.size());
}

AgentChannel::Read AgentChannel::Receive(pid_t pid, uid_t uid, std::size_t maxBytes, std::string& text) {
  if (!fd_) return Read::Closed;
  std::vector<char> buffer(maxBytes + 1);  // one byte more tells a longer packet
  // Dropped packets are bounded too: a stranger that keeps sending cannot
  // hold the caller.
  for (int dropped = 0; dropped < kMostDropped; ++dropped) {
    iovec part{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(fd_.Get(), &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno == EAGAIN ? Read::Nothing : Read::Closed;
    if (got == 0) return Read::Closed;
    ucred sender{};
    const bool whole = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0 &&
                       static_cast<std::size_t>(got) <= maxBytes;
    if (whole && CredentialsOf(message, sender) && sender.pid == pid && sender.uid == uid) {
      text.assign(buffer.data(), static_cast<std::size_t>(got));
      return Read::Packet;
    }
  }
  return Read::Nothing;
}

}  // namespace platform::posix
