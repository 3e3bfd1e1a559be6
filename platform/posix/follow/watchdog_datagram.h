// One notification read from a launch's watchdog socket (watchdog_socket.h):
// systemd's notification protocol, lines of NAME=value in one datagram, with
// the credentials the kernel attaches to it (SO_PASSCRED).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "platform/posix/base/descriptor_closer.h"

namespace platform::posix {

// What one read found.
struct WatchdogDatagram {
  bool read = false;  // false: nothing waits, or the socket failed
  // A whole datagram with a line "WATCHDOG=1" and its sender's credentials:
  // its process and user.
  bool ping = false;
  pid_t pid = 0;
  uid_t uid = 0;
  std::size_t descriptors = 0;  // passed along with it, handed to the closer
};

// Reads the next datagram waiting on `socket`, never waits. A longer
// datagram than the protocol's 4 KiB is read and dropped. Descriptors passed
// along (where the socket does not refuse them) go to `closer`, counted
// against `owner`, and their datagram is never a ping.
WatchdogDatagram ReadWatchdogDatagram(int socket, DescriptorCloser& closer, uid_t owner);

// True when a notification's text has the line "WATCHDOG=1" (its lines end
// with '\n'; the last one need not).
bool AsksToKeepAlive(std::string_view datagram);

}  // namespace platform::posix
