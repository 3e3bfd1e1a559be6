// Reads the service's watchdog sockets (watchdog_socket.h) as datagrams come,
// all of them on one thread of its own. A socket's queue holds only
// net.unix.max_dgram_qlen datagrams (10 where nobody raised it) and
// sd_notify's send waits while it is full: read only at each check, a
// program pinging more often than that would be held up inside sd_notify by
// the very service that watches it. The thread only reads and notes, per
// socket, how many pings each process of the launched user sent; the launch
// takes that note on the service's tick thread and judges the processes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

// How many sending processes one socket's note keeps between two takes:
// pings of any more are dropped.
inline constexpr std::size_t kMaxWatchdogSenders = 64;

class WatchdogReader {
 public:
  // Keep-alive pings heard on a socket, by the pid that sent them.
  using Heard = std::map<pid_t, std::uint32_t>;

  WatchdogReader();
  // Stops the thread and waits for it. Every socket is forgotten by then:
  // each holds the reader while it is read.
  ~WatchdogReader();
  WatchdogReader(const WatchdogReader&) = delete;
  WatchdogReader& operator=(const WatchdogReader&) = delete;

  // Reads the datagram socket `socket` from now on (the thread starts with
  // the first), noting the pings whose sender runs as `uid`: an id for Take
  // and Forget, or 0 with `error` set when it cannot be read. The socket
  // stays the caller's, who must Forget it before closing it.
  std::uint64_t Watch(int socket, uid_t uid, int& error);
  // Stops reading the socket: once this returns the thread no longer
  // touches it, and its descriptor may be closed. 0 is ignored.
  void Forget(std::uint64_t id);
  // The pings heard on the socket since the last take, the datagrams still
  // waiting read first; the note starts afresh. Never waits for a datagram.
  Heard Take(std::uint64_t id);

 private:
  struct Socket {
    int fd;
    uid_t uid;
    Heard heard;
  };

  void Run();
  // Reads at most `most` of the datagrams waiting on `socket` into its note.
  static void Read(Socket& socket, int most);

  ScopedFd epoll_;  // each watched socket, by its id; the wake eventfd as 0
  ScopedFd wake_;   // an eventfd that interrupts the thread's wait
  std::mutex mutex_;
  // Held while the thread reads a socket, so Forget waits for that read.
  std::unordered_map<std::uint64_t, Socket> sockets_;  // guarded by mutex_
  std::uint64_t nextId_ = 1;                           // guarded by mutex_
  bool stopping_ = false;                              // guarded by mutex_
  std::thread thread_;  // started with the first socket watched
};

}  // namespace platform::posix
