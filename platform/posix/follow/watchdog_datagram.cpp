#include "platform/posix/follow/watchdog_datagram.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace platform::posix {
namespace {

// The largest notification read whole, as systemd reads them; a longer one
// is dropped.
constexpr std::size_t kMaxDatagram = 4096;
// Descriptors a datagram may carry (FDSTORE=1): room to receive and close
// them; the kernel closes any beyond.
constexpr std::size_t kMaxPassedDescriptors = 16;

// Closes every descriptor a datagram carried; the sender's credentials, pid
// 0 when the kernel attached none.
ucred ReadControl(msghdr& message) {
  ucred sender{};
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET) continue;
    if (header->cmsg_type == SCM_CREDENTIALS && header->cmsg_len == CMSG_LEN(sizeof(ucred))) {
      std::memcpy(&sender, CMSG_DATA(header), sizeof sender);
    } else if (header->cmsg_type == SCM_RIGHTS) {
      const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
        if (fd >= 0) ::close(fd);
      }
    }
  }
  return sender;
}

}  // namespace

WatchdogDatagram ReadWatchdogDatagram(int socket) {
  std::array<char, kMaxDatagram> text;
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)>
      control;
  iovec data{text.data(), text.size()};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  ssize_t got;
  do {
    got = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return {};  // EAGAIN: nothing more waits
  const ucred sender = ReadControl(message);
  WatchdogDatagram datagram{true, false, sender.pid, sender.uid};
  datagram.ping = (message.msg_flags & MSG_TRUNC) == 0 && sender.pid > 0 &&
                  AsksToKeepAlive(std::string_view(text.data(), static_cast<std::size_t>(got)));
  return datagram;
}

bool AsksToKeepAlive(std::string_view datagram) {
  while (!datagram.empty()) {
    const std::size_t end = datagram.find('\n');
    if (datagram.substr(0, end) == "WATCHDOG=1") return true;
    if (end == std::string_view::npos) break;
    datagram.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace platform::posix
