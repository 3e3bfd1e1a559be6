// The console session on Linux: logind's active graphical user session of
// seat0, and programs started as its user with a fresh environment.
#pragma once

#include <string>

#include "console_user_cache.h"
#include "platform/console_session.h"

namespace platform::posix {

class LogindConsole final : public ConsoleSession {
 public:
  // `runtimeBase` holds the users' runtime folders (/run/user).
  explicit LogindConsole(std::string runtimeBase = "/run/user");

  // A ConsoleUser (console_user.h) or nullptr.
  Token QueryConsoleUserToken() override;
  // Splits the command line into shell-style words (no shell, no expansion)
  // and starts it detached as the token's user. False when the line does not
  // split into at least one word or the program could not be started.
  bool CreateProcessAsUser(Token token, const LaunchOptions& options) override;
  void CloseToken(Token token) override;

 private:
  std::string runtimeBase_;
  ConsoleUserCache console_;
};

}  // namespace platform::posix
