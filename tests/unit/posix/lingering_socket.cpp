/*
 * Builds a loopback TCP connection whose sending side is stuffed with unread data, and passes
 * descriptors over Unix sockets. The constructor works on local descriptors and moves them into
 * the members only at the end, so Made() stays false after an early return. The two free functions
 * share no state with the class.
 */
#include "posix/lingering_socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/base/passed_descriptors.h"

namespace posix_test {

using platform::posix::ScopedFd;

LingeringSocket::LingeringSocket() {
  ScopedFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Set before listen and connect, because an accepted socket inherits the listener's receive
  // buffer; small buffers leave little to fill.
  const int small = 4096;
  ::setsockopt(listener.Get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!listener || ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.Get(), 1) != 0 ||
      ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  ScopedFd end(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ::setsockopt(end.Get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  // One thread suffices: the kernel completes the handshake from the listen backlog, before
  // accept4 runs.
  if (!end || ::connect(end.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
  ScopedFd peer(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!peer) return;
  // Fill the peer's window and this end's send buffer: what is left can
  // never go, and a lingering close waits for it.
  ::fcntl(end.Get(), F_SETFL, O_NONBLOCK);
  const std::vector<char> data(65536, 'd');
  // Ends when a send would block and returns -1; on a blocking socket this loop would hang.
  while (::send(end.Get(), data.data(), data.size(), MSG_NOSIGNAL) > 0) {
  }
  // Linger on, for up to 3600 seconds.
  const linger hold{1, 3600};
  if (::setsockopt(end.Get(), SOL_SOCKET, SO_LINGER, &hold, sizeof hold) != 0) return;
  end_ = std::move(end);
  peer_ = std::move(peer);
}

int SendWithDescriptors(int socket, const std::string& path, const std::string& text, int fd, std::size_t count) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  iovec data{const_cast<char*>(text.data()), text.size()};
  std::vector<char> control(CMSG_SPACE(sizeof(int) * count));
  msghdr message{};
  // With an empty path msg_name stays null, so the socket must already be connected.
  if (!path.empty()) {
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
  }
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  // CMSG_LEN leaves out the trailing padding that CMSG_SPACE reserves: for one descriptor on
  // 64-bit Linux, 20 against 24 bytes.
  header->cmsg_len = CMSG_LEN(sizeof(int) * count);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(CMSG_DATA(header) + i * sizeof(int), &fd, sizeof fd);
  return ::sendmsg(socket, &message, MSG_NOSIGNAL) >= 0 ? 0 : errno;
}

bool KernelRefusesPassedDescriptors() {
  const ScopedFd probe(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  // Tried on a throwaway socket, which closes on return.
  return probe && platform::posix::RefusePassedDescriptors(probe.Get()) == 0;
}

}  // namespace posix_test
