#include "platform/posix/follow/watchdog_datagram.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>

#include "platform/posix/base/passed_descriptors.h"

namespace platform::posix {
namespace {

// The largest notification read whole, as systemd reads them; a longer one
// is dropped.
constexpr std::size_t kMaxDatagram = 4096;

}  // namespace

WatchdogDatagram ReadWatchdogDatagram(int socket, DescriptorCloser& closer, uid_t owner) {
  std::array<char, kMaxDatagram> text;
  alignas(cmsghdr) std::array<char, kReceiveControlSpace> control;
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
  const ReceivedControl received = TakeControl(message, closer, owner);
  WatchdogDatagram datagram{true, false, received.sender.pid, received.sender.uid, received.descriptors};
  // A datagram that came with descriptors is a stranger's, whatever it says.
  datagram.ping = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0 && received.descriptors == 0 &&
                  received.hasSender && received.sender.pid > 0 &&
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
