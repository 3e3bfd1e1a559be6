#include "main_loop.h"

#include <algorithm>
#include <exception>

#include "texts/service_texts.h"
#include "timer.h"

namespace framework {

void MainLoop::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  loopThread_ = std::this_thread::get_id();
  while (!quit_) {
    Clock::time_point when;
    TTimer* due = NextDue(when);
    if (due == nullptr) {
      changed_.wait(lock);
    } else if (Clock::now() < when) {
      changed_.wait_until(lock, when);
    } else {
      Deliver(due, lock);
    }
  }
}

void MainLoop::Quit() {
  std::lock_guard<std::mutex> lock(mutex_);
  quit_ = true;
  changed_.notify_all();
}

void MainLoop::SetTickErrorHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  tickError_ = std::move(handler);
}

void MainLoop::Attach(TTimer* timer) {
  std::lock_guard<std::mutex> lock(mutex_);
  timers_.push_back(timer);
}

void MainLoop::Detach(TTimer* timer) {
  std::lock_guard<std::mutex> lock(mutex_);
  timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

TTimer* MainLoop::NextDue(Clock::time_point& when) {
  TTimer* next = nullptr;
  for (TTimer* timer : timers_) {
    if (timer->enabled_ && (next == nullptr || timer->due_ < when)) {
      next = timer;
      when = timer->due_;
    }
  }
  return next;
}

// Runs one tick with the lock released, so the timer can be switched from
// other threads meanwhile; a disable waits on running_ until the tick is done.
void MainLoop::Deliver(TTimer* timer, std::unique_lock<std::mutex>& lock) {
  timer->running_ = true;
  std::function<void()> handler = timer->OnTimer;
  std::function<void(const std::string&)> onError = tickError_;
  lock.unlock();
  std::string failure;
  bool failed = false;
  try {
    if (handler) handler();
  } catch (const std::exception& e) {
    failed = true;
    failure = e.what();
  } catch (...) {
    failed = true;
    failure = texts::UnknownException();
  }
  if (failed && onError) onError(failure);
  lock.lock();
  timer->running_ = false;
  // The next tick comes one interval after this one was due; missed ticks
  // are not made up.
  timer->due_ = std::max(timer->due_ + timer->interval_, Clock::now());
  changed_.notify_all();
}

}  // namespace framework
