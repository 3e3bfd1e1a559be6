// The console session as the test wants it: someone logged on or not, and
// process creation that succeeds or fails. Records every launch; counts the
// console users and started programs alive, so one never released shows.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/console_session.h"

namespace fakes {

class FakeConsole : public platform::ConsoleSession {
 public:
  bool userLoggedOn = true;
  bool createSucceeds = true;
  // Called with "QueryConsoleUser" or "Launch" before it runs; may throw.
  std::function<void(const std::string& call)> fault;
  std::function<void(const platform::LaunchOptions&)> onCreated;

  std::vector<platform::LaunchOptions> launches;
  int openTokens = 0;      // console users alive
  int startedAlive = 0;    // started programs alive

  std::unique_ptr<platform::ConsoleUser> QueryConsoleUser() override {
    if (fault) fault("QueryConsoleUser");
    if (!userLoggedOn) return nullptr;
    return std::make_unique<User>(openTokens);
  }
  std::unique_ptr<platform::StartedProgram> Launch(const platform::ConsoleUser&,
                                                   const platform::LaunchOptions& options) override {
    if (fault) fault("Launch");
    {
      std::lock_guard<std::mutex> lock(mutex_);
      launches.push_back(options);
    }
    if (!createSucceeds) return nullptr;
    if (onCreated) onCreated(options);
    return std::make_unique<Started>(startedAlive);
  }
  // For tests that watch launches made on another thread.
  std::size_t LaunchCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return launches.size();
  }

 private:
  // Adds one to a count while it lives.
  template <typename Base>
  class Counted : public Base {
   public:
    explicit Counted(int& count) : count_(count) { ++count_; }
    ~Counted() override { --count_; }

   private:
    int& count_;
  };
  using User = Counted<platform::ConsoleUser>;
  using Started = Counted<platform::StartedProgram>;

  std::mutex mutex_;
};

}  // namespace fakes
