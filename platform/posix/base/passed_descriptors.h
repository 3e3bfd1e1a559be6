// What the service's sockets do with descriptors a local user passes along
// (SCM_RIGHTS): the service wants none, and the last close of one may never
// return. Refused at the socket where the kernel can (SO_PASSRIGHTS, Linux
// 6.16 and later: the sender's sendmsg fails with EPERM); elsewhere received
// whole, with room for the most a message carries so the kernel closes none
// of them in the receiving thread, and handed to a DescriptorCloser.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>

#include "platform/posix/base/descriptor_closer.h"

namespace platform::posix {

// The most descriptors one message carries (the kernel's SCM_MAX_FD).
inline constexpr std::size_t kMostPassedDescriptors = 253;
// Control room for a message's sender credentials and every descriptor it
// may carry.
inline constexpr std::size_t kReceiveControlSpace =
    CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * kMostPassedDescriptors);

// Asks the kernel to refuse descriptors sent to `socket`: 0 when it does
// from now on, else the errno (ENOPROTOOPT where the kernel cannot).
int RefusePassedDescriptors(int socket);

// What a received message's control data held.
struct ReceivedControl {
  bool hasSender = false;  // whole credentials came with it
  ucred sender{};
  std::size_t descriptors = 0;  // passed along, now the closer's
};

// Reads the sender's credentials of a message received with room
// kReceiveControlSpace, and hands every descriptor it carried to `closer`,
// counted against `owner`.
ReceivedControl TakeControl(msghdr& message, DescriptorCloser& closer, uid_t owner);

}  // namespace platform::posix
