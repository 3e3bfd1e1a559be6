// The console session on Linux: logind's active graphical user session of
// seat0, and programs started as its user with a fresh environment, each in
// a cgroup of its own: a scope unit in the user's slice where systemd runs
// the machine, else a cgroup beneath the service's own where the unified
// hierarchy can be written, else followed by a keeper process of its own
// that everything the launch leaves is reparented to.
#pragma once

#include <memory>
#include <string>

#include "platform/console_session.h"
#include "platform/event_log.h"
#include "platform/posix/cgroups/launch_cgroups.h"
#include "platform/posix/cgroups/launch_scopes.h"
#include "platform/posix/console/console_user_cache.h"
#include "platform/posix/follow/child_reaper.h"
#include "platform/posix/follow/launch_records.h"
#include "platform/posix/launch/detached_launch.h"

namespace platform::posix {

// Where the console binding finds things; tests point them at fixtures.
struct ConsolePlaces {
  std::string runtimeBase = "/run/user";    // the users' runtime folders
  std::string cgroupRoot = "/sys/fs/cgroup";
  std::string procRoot = "/proc";
  std::string systemdRuntime = "/run/systemd/system";  // there when systemd runs the machine
  std::string launchRecords = "/run/vessik/launches";  // each entry's current launch
};

class LogindConsole final : public ConsoleSession {
 public:
  // `log` and `logSource`: where the one entry about missing scopes goes.
  LogindConsole(EventLog& log, std::string logSource, ConsolePlaces places = {});

  // A ConsoleUser (console_user.h) or nullptr.
  std::unique_ptr<platform::ConsoleUser> QueryConsoleUser() override;
  // Splits the command line into shell-style words (no shell, no expansion)
  // and runs exactly `options.programFile` with them as the user, with its
  // output going to the journal under the program's file name. No program
  // and the errno when the line does not split into at least one word
  // (EINVAL), nothing resolved (ENOENT) or the program could not be started.
  StartAttempt Launch(const platform::ConsoleUser& user, const LaunchOptions& options) override;
  // The entry's current launch as its record names it, while it runs as
  // recorded (launch_adoption.h). Changes nothing: the check program asks
  // too.
  std::unique_ptr<StartedProgram> FindStarted(const std::string& entryName) override;
  // seat0 asked afresh, past the cache.
  ConsoleDescription DescribeConsole() override;

 private:
  // Puts the waiting process into a cgroup of its own; its path, or empty.
  std::string Place(SdBus& bus, const std::string& entryName, uid_t uid, pid_t pid);
  std::unique_ptr<StartedProgram> Follow(LaunchResult& result, const std::string& cgroup,
                                         const std::string& entryName, const std::string& session);
  void SayOnce(const std::string& problem);

  EventLog& log_;
  std::string logSource_;
  bool said_ = false;
  std::string runtimeBase_;
  std::string cgroupRoot_;
  std::string procRoot_;
  bool systemdRuns_;
  ConsoleUserCache console_;
  LaunchScopes scopes_;
  LaunchCgroups cgroups_;
  std::shared_ptr<const LaunchRecords> records_;
  // Shared with the first processes it may have to take over.
  std::shared_ptr<ChildReaper> reaper_ = std::make_shared<ChildReaper>();
};

}  // namespace platform::posix
