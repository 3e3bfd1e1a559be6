// The user logged on at the physical console, and starting a program as that
// user inside that user's session. Implemented once per OS.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// What to start and where.
struct LaunchOptions {
  // The command line exactly as configured; the binding starts it as the
  // platform starts command lines (Windows: CreateProcess parsing; Linux:
  // shell-style words, no shell).
  std::string commandLine;
  // The working directory; nullopt starts the program in the service's own
  // current directory.
  std::optional<std::string> workingDirectory;
};

// The user at the console, as the binding needs it for a launch (Windows:
// the user's token; Linux: the account and logind's session). Its
// destructor releases what was obtained.
class ConsoleUser {
 public:
  virtual ~ConsoleUser() = default;
};

// What a launch created. Its destructor releases what the binding kept of
// the new process; the process itself goes on running.
class StartedProgram {
 public:
  virtual ~StartedProgram() = default;
};

class ConsoleSession {
 public:
  virtual ~ConsoleSession() = default;

  // The user at the console, or nullptr when nobody (able to run programs)
  // is logged on there.
  virtual std::unique_ptr<ConsoleUser> QueryConsoleUser() = 0;
  // Starts the program as `user` in the console session: what was created,
  // or nullptr when the process could not be created. `user` must come from
  // this object's QueryConsoleUser. Everything the binding obtains for the
  // launch alone (thread, environment) is released before it returns.
  virtual std::unique_ptr<StartedProgram> Launch(const ConsoleUser& user,
                                                 const LaunchOptions& options) = 0;
};

}  // namespace platform
