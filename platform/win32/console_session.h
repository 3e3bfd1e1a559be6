// The console user's token (WTS) and starting a program as that user on the
// interactive desktop with the user's own environment.
#pragma once

#include "platform/console_session.h"

namespace platform::win32 {

class WinConsoleSession final : public ConsoleSession {
 public:
  // The token of the active console session's user, or nullptr.
  std::unique_ptr<ConsoleUser> QueryConsoleUser() override;
  // CreateProcessAsUserA with the token, "winsta0\default" and the user's
  // environment block; keeps the new process's handle in what it returns.
  std::unique_ptr<StartedProgram> Launch(const ConsoleUser& user,
                                         const LaunchOptions& options) override;
};

}  // namespace platform::win32
