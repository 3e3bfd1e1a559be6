#include "platform/posix/follow/child_reaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

namespace platform::posix {
namespace {

#ifndef P_PIDFD
constexpr idtype_t P_PIDFD = static_cast<idtype_t>(3);
#endif

}  // namespace

int WaitPidfd(int pidfd, siginfo_t& info, int extraOptions) {
  int result;
  do {
    result = ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG | extraOptions);
  } while (result < 0 && errno == EINTR);
  return result;
}

bool ReapIfEnded(int pidfd) {
  siginfo_t info{};
  const int result = WaitPidfd(pidfd, info, 0);
  // ECHILD: reaped already, or not a child of ours; nothing is left to wait for.
  return result < 0 || info.si_pid != 0;
}

ChildReaper::ChildReaper() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ChildReaper::~ChildReaper() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
}

void ChildReaper::Adopt(ScopedFd pidfd) {
  if (!pidfd || ReapIfEnded(pidfd.Get())) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  children_.push_back(std::move(pidfd));
  if (!thread_.joinable()) {
    thread_ = std::thread(&ChildReaper::Run, this);
  } else {
    Wake();
  }
}

void ChildReaper::Wake() {
  const std::uint64_t one = 1;
  ssize_t written = ::write(wake_.Get(), &one, sizeof one);
  static_cast<void>(written);  // a full counter wakes the thread as well
}

// A pidfd turns readable when its process ends; each wake-up reaps those and
// looks again at the list, which Adopt may have grown.
void ChildReaper::Run() {
  for (;;) {
    std::vector<pollfd> watched{{wake_.Get(), POLLIN, 0}};
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      for (const ScopedFd& child : children_) watched.push_back({child.Get(), POLLIN, 0});
    }
    if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) return;
    std::uint64_t count;
    while (::read(wake_.Get(), &count, sizeof count) > 0) {
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(children_, [](const ScopedFd& child) { return ReapIfEnded(child.Get()); });
  }
}

}  // namespace platform::posix
