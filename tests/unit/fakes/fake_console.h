// The console session as the test wants it: someone logged on or not, and
// process creation that succeeds or fails. Records every launch; counts the
// console users and started programs alive, so one never released shows.
#pragma once

#include <functional>
#include <map>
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
  // The OS error a failed create reports (2: the file was not found).
  std::uint32_t createError = 2;
  // What DescribeConsole says, its `counts` taken from userLoggedOn.
  platform::ConsoleDescription description{true, "alice", "1", "", "", ""};
  // Called with "QueryConsoleUser" or "Launch" before it runs; may throw.
  std::function<void(const std::string& call)> fault;
  std::function<void(const platform::LaunchOptions&)> onCreated;

  std::vector<platform::LaunchOptions> launches;
  int openTokens = 0;      // console users alive
  // Whether what each launch started still runs, in launch order; the test
  // flips them. What FindStarted finds, by entry name.
  std::vector<std::shared_ptr<bool>> running;
  std::map<std::string, std::shared_ptr<bool>> earlier;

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
    if (!createSucceeds) return {nullptr, createError, "The system cannot find the file specified."};
    if (onCreated) onCreated(options);
    running.push_back(std::make_shared<bool>(launchesKeepRunning));
    return {std::make_unique<Started>(startedAlive_, running.back(), kFirstPid + running.size() - 1), 0, ""};
  }
  std::unique_ptr<platform::StartedProgram> FindStarted(const std::string& entryName) override {
    const auto found = earlier.find(entryName);
    if (found == earlier.end() || !*found->second) return nullptr;
    return std::make_unique<Started>(startedAlive_, found->second, 0);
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
  // The first process of the first launch; each later launch's is one more.
  static constexpr std::uint32_t kFirstPid = 7000;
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
    Started(std::shared_ptr<int> count, std::shared_ptr<bool> running, std::size_t pid)
        : count_(std::move(count)), running_(std::move(running)), pid_(static_cast<std::uint32_t>(pid)) {
      ++*count_;
    }
    ~Started() override { --*count_; }
    bool Running() override { return *running_; }
    bool Holds(std::uint32_t) override { return false; }
    std::uint32_t FirstPid() const override { return pid_; }

   private:
    std::shared_ptr<int> count_;
    std::shared_ptr<bool> running_;
    std::uint32_t pid_;
  };
  std::shared_ptr<int> startedAlive_ = std::make_shared<int>(0);

  std::mutex mutex_;
};

}  // namespace fakes
