// Reads the service's watchdog sockets (watchdog_socket.h) as datagrams come,
// all of them on one thread of its own. A socket's queue holds only
// net.unix.max_dgram_qlen datagrams (10 where nobody raised it) and
// sd_notify's send waits while it is full: read only at each check, a
// program pinging more often than that would be held up inside sd_notify by
// the very service that watches it. The thread only reads and notes, per
// socket, how many pings each process of the launched user sent; the launch
// takes that note on the service's tick thread and judges the processes.
//
// What a socket's user sends costs the service little and holds up nothing:
// - each socket is read at most WatchdogPace::datagramsPerPeriod times a
//   period; one over that leaves the epoll set until the next period, so a
//   flooding sender waits in its own send;
// - a note that holds kMaxWatchdogSenders senders is not read further until
//   it is taken: no sender's pings are ever dropped from a note, so senders
//   of the user outside the launch cannot crowd the launch's own out, at
//   worst delay them to the next take;
// - descriptors passed along go to a DescriptorCloser; while the socket's
//   user has too many of them pending, the user's sockets are not read
//   until a later take finds the user under the bound again.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/posix/base/descriptor_closer.h"
#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

// How many sending processes one socket's note keeps between two takes.
inline constexpr std::size_t kMaxWatchdogSenders = 64;

// How much of one socket the reader reads, judged on `now`'s clock: far more
// than any program needs to say it is alive, far less than a core's worth.
struct WatchdogPace {
  int datagramsPerPeriod = 64;
  std::chrono::milliseconds period{1000};
  std::function<std::chrono::steady_clock::time_point()> now = &std::chrono::steady_clock::now;
};

class WatchdogReader {
 public:
  // Keep-alive pings heard on a socket, by the pid that sent them.
  using Heard = std::map<pid_t, std::uint32_t>;

  explicit WatchdogReader(std::shared_ptr<DescriptorCloser> closer = std::make_shared<DescriptorCloser>(),
                          WatchdogPace pace = {});
  // Stops the thread and waits for it (it waits on nothing else). Every
  // socket is forgotten by then: each holds the reader while it is read.
  ~WatchdogReader();
  WatchdogReader(const WatchdogReader&) = delete;
  WatchdogReader& operator=(const WatchdogReader&) = delete;

  // Reads the datagram socket `socket` from now on (the thread starts with
  // the first), noting the pings whose sender runs as `uid`: an id for Take
  // and Forget, or 0 with `error` set when it cannot be read. The socket
  // stays the caller's until it hands it to Forget.
  std::uint64_t Watch(int socket, uid_t uid, int& error);
  // Stops reading the socket `id` and closes `socket` on the closer's
  // thread (datagrams still queued on it may carry descriptors whose close
  // never returns). Once this returns the thread no longer touches it. An id
  // of 0 only closes the socket.
  void Forget(std::uint64_t id, ScopedFd socket);
  // The pings heard on the socket since the last take, the datagrams still
  // waiting read first within the socket's pace; the note starts afresh and
  // a socket set aside is read again where its pace and its user allow.
  // Never waits.
  Heard Take(std::uint64_t id);

 private:
  struct Socket {
    int fd;
    uid_t uid;
    Heard heard;
    bool armed = true;  // in the epoll set
    int left = 0;       // datagrams still to read in this period
    std::chrono::steady_clock::time_point periodStart{};
  };

  void Run();
  // Reads at most `most` of the datagrams waiting on `socket` into its
  // note; sets it aside where it may not read on.
  void Read(Socket& socket, int most);
  // Whether `socket` may be read now; starts its next period when due.
  bool MayRead(Socket& socket);
  // Takes a socket out of the epoll set; ArmAgain puts it back when it may
  // be read.
  void SetAside(Socket& socket);
  void ArmAgain(std::uint64_t id, Socket& socket);

  std::shared_ptr<DescriptorCloser> closer_;
  WatchdogPace pace_;
  ScopedFd epoll_;  // each watched socket, by its id; the wake eventfd as 0
  ScopedFd wake_;   // an eventfd that interrupts the thread's wait
  std::mutex mutex_;
  // Held while the thread reads a socket, so Forget waits for that read.
  std::unordered_map<std::uint64_t, Socket> sockets_;  // guarded by mutex_
  std::size_t setAside_ = 0;                           // guarded by mutex_
  std::uint64_t nextId_ = 1;                           // guarded by mutex_
  bool stopping_ = false;                              // guarded by mutex_
  std::thread thread_;  // started with the first socket watched
};

}  // namespace platform::posix
