// systemd's notification protocol: one datagram to the socket named by
// $NOTIFY_SOCKET. Spoken here directly rather than through libsystemd, so the
// service need not keep that library (and the five it loads) in memory.
#pragma once

#include <string>

namespace platform::posix {

// Whether a send waits while systemd's queue is full.
enum class NotifyWait { WhileFull, Never };

// Sends `message`; 0 when sent or when not started by systemd (no
// NOTIFY_SOCKET), else the errno of the failure (EAGAIN: the queue was full
// and `wait` said not to wait).
int SendNotify(const std::string& message, NotifyWait wait = NotifyWait::WhileFull);

}  // namespace platform::posix
