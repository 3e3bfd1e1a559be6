// Closes descriptors the service never wanted: those a local user passed
// along on one of the service's sockets, and the sockets that may still hold
// such descriptors queued. The last close of a descriptor can block for ever
// (a TCP socket lingering over data its peer never reads, a file of a FUSE
// daemon that never answers); here it holds up only a thread of the user it
// came from, one per user, which no check and no lock waits on: one user's
// stuck close never delays another's. Each descriptor counts against its
// user until it is closed, so the channels can stop reading a user whose
// descriptors pile up.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <thread>

#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

// Descriptors of one user waiting to be closed beyond which that user's
// channels are no longer read: well below the service's own limit of open
// descriptors, also with one more datagram's worth (253) received.
inline constexpr std::size_t kMostPendingPerUser = 128;

class DescriptorCloser {
 public:
  DescriptorCloser();
  // Lets each thread go without waiting for a close that may never return:
  // it closes what is queued and ends on its own. Waits only for idle ones.
  ~DescriptorCloser();
  DescriptorCloser(const DescriptorCloser&) = delete;
  DescriptorCloser& operator=(const DescriptorCloser&) = delete;

  // Takes `fd` to close, counted against `owner` until it is closed; never
  // waits. An invalid descriptor is ignored.
  void Close(ScopedFd fd, uid_t owner);
  // Descriptors of `owner` taken and not closed yet.
  std::size_t Pending(uid_t owner) const;
  // True while `owner` has kMostPendingPerUser or more pending.
  bool Saturated(uid_t owner) const { return Pending(owner) >= kMostPendingPerUser; }

 private:
  struct Queues;
  static void Run(std::shared_ptr<Queues> queues, uid_t owner);

  // Shared with the threads, which may outlive this object.
  std::shared_ptr<Queues> queues_;
  // Each user's, started with its first descriptor; guarded by the queues'
  // mutex.
  std::map<uid_t, std::thread> threads_;
};

}  // namespace platform::posix
