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
  std::unique_ptr<platform::ConsoleUser> QueryConsoleUser() override;
  // Splits the command line into shell-style words (no shell, no expansion)
  // and starts it detached as the user. nullptr when the line does not split
  // into at least one word or the program could not be started.
  std::unique_ptr<StartedProgram> Launch(const platform::ConsoleUser& user,
                                         const LaunchOptions& options) override;

 private:
  std::string runtimeBase_;
  ConsoleUserCache console_;
};

}  // namespace platform::posix
