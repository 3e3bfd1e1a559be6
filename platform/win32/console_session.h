// The console user's token (WTS) and starting a program as that user on the
// interactive desktop with the user's own environment.
#pragma once

#include <windows.h>

// <windows.h> renames CreateProcessAsUser to its ANSI or wide form; here it
// is the interface's own method name, so the macro must not touch it (nor the
// interface, which is therefore included after this).
#undef CreateProcessAsUser

#include "platform/console_session.h"

namespace platform::win32 {

class WinConsoleSession final : public ConsoleSession {
 public:
  Token QueryConsoleUserToken() override;
  bool CreateProcessAsUser(Token token, const LaunchOptions& options) override;
  void CloseToken(Token token) override;
};

}  // namespace platform::win32
