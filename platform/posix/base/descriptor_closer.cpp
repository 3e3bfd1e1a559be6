#include "platform/posix/base/descriptor_closer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::posix {

struct DescriptorCloser::Queues {
  struct Line {
    std::deque<int> waiting;
    std::size_t pending = 0;  // waiting, or being closed
    bool closing = false;     // its thread is inside a close
  };
  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::map<uid_t, Line> lines;  // guarded by mutex
  bool stopping = false;        // guarded by mutex
};

DescriptorCloser::DescriptorCloser() : queues_(std::make_shared<Queues>()) {}

DescriptorCloser::~DescriptorCloser() {
  std::vector<std::pair<std::thread, bool>> threads;  // each with whether it is idle
  {
    const std::lock_guard<std::mutex> lock(queues_->mutex);
    queues_->stopping = true;
    for (auto& [owner, thread] : threads_) {
      const Queues::Line& line = queues_->lines[owner];
      threads.emplace_back(std::move(thread), line.waiting.empty() && !line.closing);
    }
  }
  queues_->arrived.notify_all();
  // A close in progress, or one queued, may never return: its thread keeps
  // the queues alive and ends after it; the process may end before that.
  for (auto& [thread, idle] : threads) {
    if (idle) {
      thread.join();
    } else {
      thread.detach();
    }
  }
}

void DescriptorCloser::Close(ScopedFd fd, uid_t owner) {
  if (!fd) return;
  {
    const std::lock_guard<std::mutex> lock(queues_->mutex);
    Queues::Line& line = queues_->lines[owner];
    line.waiting.push_back(fd.Release());
    ++line.pending;
    std::thread& thread = threads_[owner];
    if (!thread.joinable()) thread = std::thread(&DescriptorCloser::Run, queues_, owner);
  }
  queues_->arrived.notify_all();
}

std::size_t DescriptorCloser::Pending(uid_t owner) const {
  const std::lock_guard<std::mutex> lock(queues_->mutex);
  const auto found = queues_->lines.find(owner);
  return found == queues_->lines.end() ? 0 : found->second.pending;
}

// Closes outside the lock: a close that never returns holds up no taker.
void DescriptorCloser::Run(std::shared_ptr<Queues> queues, uid_t owner) {
  std::unique_lock<std::mutex> lock(queues->mutex);
  Queues::Line& line = queues->lines[owner];  // never erased: map nodes stay put
  for (;;) {
    queues->arrived.wait(lock, [&] { return !line.waiting.empty() || queues->stopping; });
    if (line.waiting.empty()) return;
    ScopedFd fd(line.waiting.front());
    line.waiting.pop_front();
    line.closing = true;
    lock.unlock();
    fd.Reset();
    lock.lock();
    line.closing = false;
    --line.pending;
  }
}

}  // namespace platform::posix
