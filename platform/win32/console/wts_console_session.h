// The console user's token (WTS) and starting a program as that user on the
// interactive desktop with the user's own environment, in a job object named
// after the watch entry, so that everything the program starts stays
// countable and a restarted service finds it again.
#pragma once

#include <string>

#include "platform/console_session.h"
#include "platform/event_log.h"

namespace platform::win32 {

class WinConsoleSession final : public ConsoleSession {
 public:
  // `log` and `logSource`: where a launch without the user's own
  // environment is reported.
  WinConsoleSession(EventLog& log, std::string logSource);

  // The token of the active console session's user, or nullptr.
  std::unique_ptr<ConsoleUser> QueryConsoleUser() override;
  // CreateProcessAsUserA with the token, "winsta0\default" and the user's
  // environment block, suspended until it is in the entry's job.
  StartAttempt Launch(const ConsoleUser& user, const LaunchOptions& options) override;
  // The entry's job when one still holds a process.
  std::unique_ptr<StartedProgram> FindStarted(const std::string& entryName) override;
  // The active console session and its token's user, or why there is none.
  ConsoleDescription DescribeConsole() override;

 private:
  EventLog& log_;
  std::string logSource_;
};

}  // namespace platform::win32
