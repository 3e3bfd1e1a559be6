/*
 * Switches off descriptor passing on a socket and takes apart the control data of received
 * messages, copying out credentials and giving each descriptor to the closer.
 */
#include "platform/posix/base/passed_descriptors.h"

#include <cerrno>
#include <cstring>

// Older headers lack it; its value where the service is built (x86 and the
// architectures that share asm-generic's numbers).
#ifndef SO_PASSRIGHTS
#define SO_PASSRIGHTS 83
#endif

namespace platform::posix {

int RefusePassedDescriptors(int socket) {
  const int off = 0;
  return ::setsockopt(socket, SOL_SOCKET, SO_PASSRIGHTS, &off, sizeof off) == 0 ? 0 : errno;
}

ReceivedControl TakeControl(msghdr& message, DescriptorCloser& closer, uid_t owner) {
  ReceivedControl control;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET) continue;
    // Credentials of any other length are skipped, so hasSender stays false for them.
    if (header->cmsg_type == SCM_CREDENTIALS && header->cmsg_len == CMSG_LEN(sizeof(ucred))) {
      std::memcpy(&control.sender, CMSG_DATA(header), sizeof control.sender);
      control.hasSender = true;
    } else if (header->cmsg_type == SCM_RIGHTS && header->cmsg_len >= CMSG_LEN(0)) {
      // The length check above keeps this unsigned subtraction from wrapping. With a 16-byte
      // header and 4-byte ints, a length of 28 means 3 descriptors.
      const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int fd = -1;
        // Copied bytewise, since control data need not be aligned for an int.
        std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
        closer.Close(ScopedFd(fd), owner);
        ++control.descriptors;
      }
    }
  }
  return control;
}

}  // namespace platform::posix
