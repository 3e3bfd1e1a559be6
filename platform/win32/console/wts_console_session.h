// The console user's token (WTS) and starting a program as that user on the
// interactive desktop with the user's own environment, in a job object of
// its own (named after the watch entry, the session and the launch), so that
// everything the program starts stays countable; the launch is recorded, so
// that a restarted service adopts it and nothing else.
#pragma once

#include <memory>
#include <string>

#include "platform/console_session.h"
#include "platform/event_log.h"
#include "platform/win32/trust/opened_trust.h"

namespace platform::win32 {

class LaunchRecords;

// How a console session keeps its launches.
struct LaunchKeeping {
  // The service: records its launches and, once they have ended, removes
  // their records and makes their jobs temporary. A looking tool only reads.
  bool writesRecords = true;
  // For a test build only: FindStarted never opens a recorded job by its
  // name, as real Windows forgets the name of a job that is not permanent
  // when the service that held it stops.
  bool forgetJobNames = false;
  // Where the records are; empty: C:\ProgramData\Vessik\launches.
  std::string recordsFolder;
  // Reads the records folders' owners and access lists: the system's, but
  // for a test build where Wine's owners stand in.
  SecurityReader folderSecurity = &ReadSecurity;
};

class WinConsoleSession final : public ConsoleSession {
 public:
  // `log` and `logSource`: where a launch without the user's own
  // environment, or without a record, is reported.
  WinConsoleSession(EventLog& log, std::string logSource, const LaunchKeeping& keeping = LaunchKeeping());

  // The token of the active console session's user, or nullptr.
  std::unique_ptr<ConsoleUser> QueryConsoleUser() override;
  // CreateProcessAsUserA with the token, "winsta0\default" and the user's
  // environment block, suspended until it is in the launch's new job and
  // recorded.
  StartAttempt Launch(const ConsoleUser& user, const LaunchOptions& options) override;
  // The entry's recorded launch where it matches what runs
  // (launch_adoption.h); a record of an ended launch is removed and its job
  // made temporary.
  std::unique_ptr<StartedProgram> FindStarted(const std::string& entryName) override;
  // The active console session and its token's user, or why there is none.
  ConsoleDescription DescribeConsole() override;

 private:
  // The records, once usable; nullptr when their folder is not safe.
  std::shared_ptr<LaunchRecords> UsableRecords();

  EventLog& log_;
  std::string logSource_;
  bool forgetJobNames_;
  std::shared_ptr<LaunchRecords> records_;
  bool recordsRefusalReported_ = false;
};

}  // namespace platform::win32
