// The main thread's loop: it runs on the thread that created the service module
// and delivers that module's timer ticks, one at a time, until told to quit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace framework {

class TTimer;

class MainLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // Runs on the calling thread until Quit; returns at once if Quit came first.
  void Run();
  // Ends Run; callable from any thread.
  void Quit();
  // Receives the message of an exception that escaped a tick; the tick is
  // abandoned and the next one comes as usual.
  void SetTickErrorHandler(std::function<void(const std::string&)> handler);

 private:
  friend class TTimer;
  void Attach(TTimer* timer);
  void Detach(TTimer* timer);
  // Under mutex_: the earliest deadline of an enabled timer, if any.
  TTimer* NextDue(Clock::time_point& when);
  void Deliver(TTimer* timer, std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TTimer*> timers_;
  std::function<void(const std::string&)> tickError_;
  std::thread::id loopThread_;
  bool quit_ = false;
};

}  // namespace framework
