// A descriptor whose last close blocks until the test lets it go: a TCP
// socket on loopback with SO_LINGER set and data queued that its peer, held
// here, never reads. A hostile user can pass such a descriptor to any socket
// that takes them; whoever closes it last waits.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/posix/base/scoped_fd.h"

namespace posix_test {

class LingeringSocket {
 public:
  LingeringSocket();
  // The peer goes with unread data, which resets the connection: a close
  // waiting on the lingering end returns.
  ~LingeringSocket() { LetGo(); }
  LingeringSocket(const LingeringSocket&) = delete;
  LingeringSocket& operator=(const LingeringSocket&) = delete;

  bool Made() const { return end_.IsValid() && peer_.IsValid(); }
  // The lingering end; taken, it is the caller's to pass on and drop, so
  // that its last close happens elsewhere.
  platform::posix::ScopedFd TakeEnd() { return std::move(end_); }
  void LetGo() { peer_.Reset(); }

 private:
  platform::posix::ScopedFd end_;
  platform::posix::ScopedFd peer_;
};

// Sends `text` on `socket` (to `path` when not empty) with `count` copies of
// `fd` in SCM_RIGHTS; 0 or the errno of the failure.
int SendWithDescriptors(int socket, const std::string& path, const std::string& text, int fd, std::size_t count);

// True when the kernel can refuse passed descriptors at a socket
// (SO_PASSRIGHTS).
bool KernelRefusesPassedDescriptors();

}  // namespace posix_test
