// The console session as the test wants it: someone logged on or not, and
// process creation that succeeds or fails. Records every launch.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/console_session.h"

namespace fakes {

class FakeConsole : public platform::ConsoleSession {
 public:
  bool userLoggedOn = true;
  bool createSucceeds = true;
  std::function<void(const std::string& call)> fault;
  std::function<void(const platform::LaunchOptions&)> onCreated;

  std::vector<platform::LaunchOptions> launches;
  int openTokens = 0;

  Token QueryConsoleUserToken() override {
    if (fault) fault("QueryConsoleUserToken");
    if (!userLoggedOn) return nullptr;
    ++openTokens;
    return new int(0);
  }
  bool CreateProcessAsUser(Token, const platform::LaunchOptions& options) override {
    if (fault) fault("CreateProcessAsUser");
    {
      std::lock_guard<std::mutex> lock(mutex_);
      launches.push_back(options);
    }
    if (createSucceeds && onCreated) onCreated(options);
    return createSucceeds;
  }
  void CloseToken(Token token) override {
    delete static_cast<int*>(token);
    --openTokens;
  }
  // For tests that watch launches made on another thread.
  std::size_t LaunchCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return launches.size();
  }

 private:
  std::mutex mutex_;
};

}  // namespace fakes
