/*
 * Sends one datagram to the socket named in the environment, over a descriptor opened for that
 * message alone, and returns failures as errno values.
 */
#include "platform/posix/service_host/notify_socket.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

int SendNotify(const std::string& message, NotifyWait wait) {
  const char* path = std::getenv("NOTIFY_SOCKET");
  if (!path || !*path) return 0;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::size_t length = std::strlen(path);
  // Leaves at least one zero byte after the path in the zeroed address.
  if (length >= sizeof address.sun_path) return EINVAL;
  if (path[0] != '/' && path[0] != '@') return EAFNOSUPPORT;
  std::memcpy(address.sun_path, path, length);
  if (path[0] == '@') address.sun_path[0] = '\0';  // an abstract socket
  ScopedFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return errno;
  // Counts only the name's own bytes: in an abstract name trailing zeros are significant, so
  // passing the whole structure would address a different socket.
  auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
  // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE.
  const int flags = MSG_NOSIGNAL | (wait == NotifyWait::Never ? MSG_DONTWAIT : 0);
  if (::sendto(fd.Get(), message.data(), message.size(), flags,
               reinterpret_cast<const sockaddr*>(&address), size) < 0) {
    return errno;
  }
  return 0;
}

}  // namespace platform::posix
