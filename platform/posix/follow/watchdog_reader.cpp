/*
 * Runs one thread that waits on an epoll set and counts pings per sender in each socket's note,
 * which Take swaps out. The thread waits without the mutex but reads sockets and changes their
 * state under it, so Watch, Take and Forget can run between its reads. A socket that may not be
 * read on leaves the epoll set and is counted in setAside_; that count decides whether the thread
 * sleeps without limit or wakes each period to put sockets back.
 */
#include "platform/posix/follow/watchdog_reader.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <span>

#include "platform/posix/follow/watchdog_datagram.h"

namespace platform::posix {
namespace {

// Socket ids start at 1, which leaves 0 free for the wake descriptor here and for failure in
// Watch.
constexpr std::uint64_t kWakeId = 0;
// Datagrams the thread reads from one socket before it turns to the others
// ready: a flooding program does not starve the rest of the launches.
constexpr int kMaxDatagramsPerTurn = 64;
constexpr std::size_t kEventsPerWait = 16;

bool Add(int epoll, int socket, std::uint64_t id) {
  epoll_event readable{};
  readable.events = EPOLLIN;
  readable.data.u64 = id;
  return ::epoll_ctl(epoll, EPOLL_CTL_ADD, socket, &readable) == 0;
}

}  // namespace

WatchdogReader::WatchdogReader(std::shared_ptr<DescriptorCloser> closer, WatchdogPace pace)
    : closer_(std::move(closer)), pace_(std::move(pace)), epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // Without the wake descriptor in the set the destructor could not interrupt the wait, so epoll_
  // is given up and Watch then refuses every socket.
  if (epoll_ && wake_ && !Add(epoll_.Get(), wake_.Get(), kWakeId)) epoll_ = ScopedFd();
}

WatchdogReader::~WatchdogReader() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // The flag is set before this write, so the thread finds stopping_ true once the write wakes it.
  const std::uint64_t one = 1;
  ssize_t written = ::write(wake_.Get(), &one, sizeof one);
  static_cast<void>(written);  // a full counter wakes the thread as well
  thread_.join();
}

std::uint64_t WatchdogReader::Watch(int socket, uid_t uid, int& error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!epoll_ || !wake_) {
    error = EMFILE;
    return 0;
  }
  const std::uint64_t id = nextId_++;
  // The socket can turn readable at once, but the thread needs the mutex held here to look up the
  // id, so it finds the entry added below.
  if (!Add(epoll_.Get(), socket, id)) {
    error = errno;
    return 0;
  }
  sockets_.emplace(id, Socket{socket, uid, {}, true, pace_.datagramsPerPeriod, pace_.now()});
  if (!thread_.joinable()) thread_ = std::thread(&WatchdogReader::Run, this);
  return id;
}

void WatchdogReader::Forget(std::uint64_t id, ScopedFd socket) {
  uid_t owner = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = sockets_.find(id);
    if (found != sockets_.end()) {
      owner = found->second.uid;
      if (found->second.armed) {
        ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, found->second.fd, nullptr);
      } else {
        // A socket set aside has already left the epoll set; only its count remains to be undone,
        // or the thread would go on waking each period for it.
        --setAside_;
      }
      sockets_.erase(found);
    }
  }
  closer_->Close(std::move(socket), owner);
}

WatchdogReader::Heard WatchdogReader::Take(std::uint64_t id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto socket = sockets_.find(id);
  if (socket == sockets_.end()) return {};
  Read(socket->second, kMaxDatagramsPerTurn);
  Heard heard;
  // Emptying the note comes before ArmAgain, which refuses a socket whose note is full.
  heard.swap(socket->second.heard);
  ArmAgain(id, socket->second);
  return heard;
}

bool WatchdogReader::MayRead(Socket& socket) {
  const auto now = pace_.now();
  // With a period of 1000 ms begun at 5000, a call at 5999 still draws on the old allowance and
  // one at 6000 starts a full one; unused reads are not carried over.
  if (now - socket.periodStart >= pace_.period) {
    socket.periodStart = now;
    socket.left = pace_.datagramsPerPeriod;
  }
  return socket.left > 0 && socket.heard.size() < kMaxWatchdogSenders && !closer_->Saturated(socket.uid);
}

void WatchdogReader::SetAside(Socket& socket) {
  // The check keeps setAside_ from counting a socket twice when Take reads one that is already set
  // aside.
  if (!socket.armed) return;
  ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, socket.fd, nullptr);
  socket.armed = false;
  ++setAside_;
}

void WatchdogReader::ArmAgain(std::uint64_t id, Socket& socket) {
  if (socket.armed || !MayRead(socket) || !Add(epoll_.Get(), socket.fd, id)) return;
  socket.armed = true;
  --setAside_;
}

void WatchdogReader::Read(Socket& socket, int most) {
  for (int read = 0; read < most; ++read) {
    if (!MayRead(socket)) {
      SetAside(socket);
      return;
    }
    const WatchdogDatagram datagram = ReadWatchdogDatagram(socket.fd, *closer_, socket.uid);
    if (!datagram.read) return;
    // Charged before the ping is judged, so datagrams that are ignored use up the allowance as
    // well.
    --socket.left;
    if (!datagram.ping || datagram.uid != socket.uid) continue;
    // emplace leaves an existing sender's count as it is, so a first ping ends at 1 and a third at
    // 3; the count stops at its maximum instead of wrapping to 0.
    const auto [sender, added] = socket.heard.emplace(datagram.pid, 0);
    if (sender->second < std::numeric_limits<std::uint32_t>::max()) ++sender->second;
  }
}

// Waits for any socket to turn readable and reads it under the lock, found
// again by its id: a socket forgotten meanwhile is passed over, even where a
// new one has its descriptor's number by now. While sockets are set aside
// it wakes each period to put back those that may be read again.
void WatchdogReader::Run() {
  std::array<epoll_event, kEventsPerWait> events;
  int timeout = -1;
  for (;;) {
    const int ready = ::epoll_wait(epoll_.Get(), events.data(), static_cast<int>(events.size()), timeout);
    if (ready < 0 && errno != EINTR) return;
    for (const epoll_event& event : std::span(events.data(), static_cast<std::size_t>(std::max(ready, 0)))) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (event.data.u64 == kWakeId) {
        std::uint64_t count;
        // The first read resets the counter and the next fails at once because the eventfd does
        // not block; left unread, it would keep epoll_wait returning immediately.
        while (::read(wake_.Get(), &count, sizeof count) > 0) {
        }
        continue;
      }
      const auto socket = sockets_.find(event.data.u64);
      if (socket != sockets_.end()) Read(socket->second, kMaxDatagramsPerTurn);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    for (auto& [id, socket] : sockets_) {
      if (setAside_ == 0) break;
      if (!socket.armed && socket.heard.size() < kMaxWatchdogSenders) ArmAgain(id, socket);
    }
    // Worked out under the lock after the sockets were put back, so the next wait is limited only
    // if some are still set aside.
    timeout = setAside_ > 0 ? static_cast<int>(pace_.period.count()) : -1;
  }
}

}  // namespace platform::posix
