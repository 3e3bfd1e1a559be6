// The console session as the test wants it: someone logged on or not, and
// process creation that succeeds or fails. Records every launch; counts the
// console users and started programs alive, so one never released shows.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/console_session.h"

namespace fakes {

// What one launch started, as the test sets it: whether the launch is alive
// (the binding's rule in production) and which processes belong to it.
struct FakeLaunch {
  bool running = true;
  std::set<std::uint32_t> holds;
  std::uint32_t firstPid = 0;
  // How it ended, once `running` is false.
  platform::LaunchEnd end{};
  // Times EndAll was called; while `endAllEnds`, a call ends the launch
  // (`running` false), else it goes on until the test ends it.
  int endAllCalls = 0;
  bool endAllEnds = true;
  // Watchdog pings the launch has sent and TakeWatchdogPings has not taken.
  std::uint32_t watchdogPings = 0;
  // Whom it runs as (the fake window probe's agent is alice's in session 1).
  platform::SessionUser runsAs{"alice", "1"};
  // Times Holds was asked, every pid it was asked about, and how often
  // Processes was called.
  int holdsCalls = 0;
  std::vector<std::uint32_t> holdsAsked{};
  int processesCalls = 0;
};

class FakeConsole : public platform::ConsoleSession {
 public:
  bool userLoggedOn = true;
  bool createSucceeds = true;
  // The OS error a failed create reports (2: the file was not found).
  std::uint32_t createError = 2;
  std::string createErrorText = "The system cannot find the file specified.\r\n";
  // What DescribeConsole says, its `counts` taken from userLoggedOn.
  platform::ConsoleDescription description{true, "alice", "1", "", "", "", false};
  // Called with "QueryConsoleUser" or "Launch" before it runs; may throw.
  std::function<void(const std::string& call)> fault;
  std::function<void(const platform::LaunchOptions&)> onCreated;
  // The processes the next created launch holds, its first process the
  // lowest; onCreated may set them.
  std::set<std::uint32_t> pendingHolds;

  std::vector<platform::LaunchOptions> launches;
  int openTokens = 0;      // console users alive
  // What each launch started, in launch order; the test changes them. What
  // FindStarted finds (while it runs), by entry name.
  std::vector<std::shared_ptr<FakeLaunch>> started;
  std::map<std::string, std::shared_ptr<FakeLaunch>> earlier;

  std::unique_ptr<platform::ConsoleUser> QueryConsoleUser() override {
    if (fault) fault("QueryConsoleUser");
    if (!userLoggedOn) return nullptr;
    return std::make_unique<User>(openTokens);
  }
  platform::StartAttempt Launch(const platform::ConsoleUser&,
                                const platform::LaunchOptions& options) override {
    if (fault) fault("Launch");
    {
      std::lock_guard<std::mutex> lock(mutex_);
      launches.push_back(options);
    }
    if (!createSucceeds) return {nullptr, createError, createErrorText};
    if (onCreated) onCreated(options);
    auto launch = std::make_shared<FakeLaunch>(FakeLaunch{launchesKeepRunning, std::move(pendingHolds), 0, {}});
    pendingHolds.clear();
    if (!launch->holds.empty()) launch->firstPid = *launch->holds.begin();
    started.push_back(launch);
    return {std::make_unique<Started>(startedAlive_, started.back()), 0, ""};
  }
  std::unique_ptr<platform::StartedProgram> FindStarted(const std::string& entryName) override {
    const auto found = earlier.find(entryName);
    if (found == earlier.end() || !found->second->running) return nullptr;
    return std::make_unique<Started>(startedAlive_, found->second);
  }
  // A started program for `launch`, as Launch or FindStarted hands one out.
  std::unique_ptr<platform::StartedProgram> StartedFor(std::shared_ptr<FakeLaunch> launch) {
    return std::make_unique<Started>(startedAlive_, std::move(launch));
  }
  platform::ConsoleDescription DescribeConsole() override {
    platform::ConsoleDescription seen = description;
    seen.counts = userLoggedOn;
    return seen;
  }
  // Whether a new launch's programs are still running until the test says
  // otherwise; off, they end at once (the usual fake world, where only the
  // process table tells what runs).
  bool launchesKeepRunning = false;
  // Started programs alive; they may outlive the console, as the entries
  // that keep them may.
  int StartedAlive() const { return *startedAlive_; }
  // For tests that watch launches made on another thread.
  std::size_t LaunchCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return launches.size();
  }

 private:
  // Adds one to a count while it lives.
  class User final : public platform::ConsoleUser {
   public:
    explicit User(int& count) : count_(count) { ++count_; }
    ~User() override { --count_; }

   private:
    int& count_;
  };
  class Started final : public platform::StartedProgram {
   public:
    Started(std::shared_ptr<int> count, std::shared_ptr<FakeLaunch> launch)
        : count_(std::move(count)), launch_(std::move(launch)) {
      ++*count_;
    }
    ~Started() override { --*count_; }
    bool Running() override { return launch_->running; }
    platform::LaunchEnd End() const override { return launch_->end; }
    bool Holds(std::uint32_t pid) override {
      ++launch_->holdsCalls;
      launch_->holdsAsked.push_back(pid);
      return launch_->holds.count(pid) != 0;
    }
    std::vector<std::uint32_t> Processes() override {
      ++launch_->processesCalls;
      return {launch_->holds.begin(), launch_->holds.end()};
    }
    std::uint32_t FirstPid() const override { return launch_->firstPid; }
    platform::SessionUser RunsAs() const override { return launch_->runsAs; }
    bool EndAll() override {
      ++launch_->endAllCalls;
      if (launch_->endAllEnds) launch_->running = false;
      return true;
    }
    std::uint32_t TakeWatchdogPings() override { return std::exchange(launch_->watchdogPings, 0u); }

   private:
    std::shared_ptr<int> count_;
    std::shared_ptr<FakeLaunch> launch_;
  };
  std::shared_ptr<int> startedAlive_ = std::make_shared<int>(0);

  std::mutex mutex_;
};

}  // namespace fakes
