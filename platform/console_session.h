// The user logged on at the physical console, and starting a program as that
// user inside that user's session. Implemented once per OS.
#pragma once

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

class ConsoleSession {
 public:
  // Opaque token of the console user; nullptr means "none".
  using Token = void*;

  virtual ~ConsoleSession() = default;

  // The primary token of the user at the console, or nullptr when nobody
  // (able to run programs) is logged on there. Give it back to CloseToken.
  virtual Token QueryConsoleUserToken() = 0;
  // Start the program as the token's user in the console session. True when
  // the process was created. The binding closes every handle it obtains
  // (process, thread, environment) before returning.
  virtual bool CreateProcessAsUser(Token token, const LaunchOptions& options) = 0;
  virtual void CloseToken(Token token) = 0;
};

}  // namespace platform
