// The console session on Linux: logind's active graphical user session of
// seat0, and programs started as its user with a fresh environment, each in
// a scope unit of its own in the user's slice.
#pragma once

#include <string>

#include "console_user_cache.h"
#include "launch_scopes.h"
#include "platform/console_session.h"
#include "platform/event_log.h"

namespace platform::posix {

// Where the console binding finds things; tests point them at fixtures.
struct ConsolePlaces {
  std::string runtimeBase = "/run/user";    // the users' runtime folders
  std::string cgroupRoot = "/sys/fs/cgroup";
  std::string procRoot = "/proc";
};

class LogindConsole final : public ConsoleSession {
 public:
  // `log` and `logSource`: where the one entry about missing scopes goes.
  LogindConsole(EventLog& log, std::string logSource, ConsolePlaces places = {});

  // A ConsoleUser (console_user.h) or nullptr.
  std::unique_ptr<platform::ConsoleUser> QueryConsoleUser() override;
  // Splits the command line into shell-style words (no shell, no expansion)
  // and starts it detached as the user, with its output going to the journal
  // under the program's file name. nullptr when the line does not split into
  // at least one word or the program could not be started.
  StartAttempt Launch(const platform::ConsoleUser& user, const LaunchOptions& options) override;
  std::unique_ptr<StartedProgram> FindStarted(const std::string& entryName) override;
  // seat0 asked afresh, past the cache.
  ConsoleDescription DescribeConsole() override;

 private:
  std::string runtimeBase_;
  ConsoleUserCache console_;
  LaunchScopes scopes_;
};

}  // namespace platform::posix
