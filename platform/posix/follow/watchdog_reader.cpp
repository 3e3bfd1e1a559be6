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

constexpr std::uint64_t kWakeId = 0;
// Datagrams the thread reads from one socket before it turns to the others
// ready: a flooding program does not starve the rest of the launches.
constexpr int kMaxDatagramsPerTurn = 64;
// Datagrams a take reads itself at most: a program that floods its socket
// cannot hold up the service's check.
constexpr int kMaxDatagramsPerTake = 256;
constexpr std::size_t kEventsPerWait = 16;

}  // namespace

WatchdogReader::WatchdogReader()
    : epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u64 = kWakeId;
  if (epoll_ && wake_ && ::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, wake_.Get(), &wake) != 0) epoll_ = ScopedFd();
}

WatchdogReader::~WatchdogReader() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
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
  epoll_event readable{};
  readable.events = EPOLLIN;
  readable.data.u64 = id;
  if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, socket, &readable) != 0) {
    error = errno;
    return 0;
  }
  sockets_.emplace(id, Socket{socket, uid, {}});
  if (!thread_.joinable()) thread_ = std::thread(&WatchdogReader::Run, this);
  return id;
}

void WatchdogReader::Forget(std::uint64_t id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto socket = sockets_.find(id);
  if (socket == sockets_.end()) return;
  ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, socket->second.fd, nullptr);
  sockets_.erase(socket);
}

WatchdogReader::Heard WatchdogReader::Take(std::uint64_t id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto socket = sockets_.find(id);
  if (socket == sockets_.end()) return {};
  Read(socket->second, kMaxDatagramsPerTake);
  Heard heard;
  heard.swap(socket->second.heard);
  return heard;
}

void WatchdogReader::Read(Socket& socket, int most) {
  for (int read = 0; read < most; ++read) {
    const WatchdogDatagram datagram = ReadWatchdogDatagram(socket.fd);
    if (!datagram.read) return;
    if (!datagram.ping || datagram.uid != socket.uid) continue;
    const auto sender = socket.heard.find(datagram.pid);
    if (sender != socket.heard.end()) {
      if (sender->second < std::numeric_limits<std::uint32_t>::max()) ++sender->second;
    } else if (socket.heard.size() < kMaxWatchdogSenders) {
      socket.heard.emplace(datagram.pid, 1);
    }
  }
}

// Waits for any socket to turn readable and reads it under the lock, found
// again by its id: a socket forgotten meanwhile is passed over, even where a
// new one has its descriptor's number by now.
void WatchdogReader::Run() {
  std::array<epoll_event, kEventsPerWait> events;
  for (;;) {
    const int ready = ::epoll_wait(epoll_.Get(), events.data(), static_cast<int>(events.size()), -1);
    if (ready < 0 && errno != EINTR) return;
    for (const epoll_event& event : std::span(events.data(), static_cast<std::size_t>(std::max(ready, 0)))) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (event.data.u64 == kWakeId) {
        std::uint64_t count;
        while (::read(wake_.Get(), &count, sizeof count) > 0) {
        }
        continue;
      }
      const auto socket = sockets_.find(event.data.u64);
      if (socket != sockets_.end()) Read(socket->second, kMaxDatagramsPerTurn);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
  }
}

}  // namespace platform::posix
