// The console session on Linux: logind's active graphical user session of
// seat0, and programs started as its user with a fresh environment
// (launch/). Each launch is followed in one of three modes, chosen when it
// starts: a scope unit where systemd runs the machine, else a cgroup of the
// service's own where the unified hierarchy can be written (cgroups/), else
// a keeper process (launch/launch_keeper.h). Its record (follow/
// launch_records.h) is written when it starts, rewritten when it is handed
// over and removed when it ends.
//
//         | started                | first process ended   | adopted after restart | ended
// --------+------------------------+-----------------------+-----------------------+----------------------
// scope   | placed in a transient  | exit 0: handed over,  | the recorded folder   | handed over: when the
//         | scope of the user's    | the cgroup follows;   | (name and inode);     | cgroup holds no
//         | slice before it runs   | otherwise the launch  | while its first       | process; else with
// cgroup  | placed in a folder     | ends, what it left    | process runs as       | its first process
//         | beneath the service's  | counted               | marked, or, handed    | (cgroup: the folder
//         | cgroup before it runs  |                       | over, while the       | goes once empty)
//         |                        |                       | cgroup holds one      |
// keeper  | forked by a root       | exit 0: handed over,  | while the keeper runs | handed over: when the
//         | keeper, the service's  | the keeper holds what | as marked (one whose  | keeper has no child
//         | child and the launch's | it left; otherwise    | first process is gone | left; else with its
//         | subreaper              | the keeper exits      | was handed over)      | first process
#pragma once

#include <memory>
#include <string>

#include "platform/console_session.h"
#include "platform/event_log.h"
#include "platform/posix/cgroups/launch_cgroups.h"
#include "platform/posix/base/descriptor_closer.h"
#include "platform/posix/cgroups/launch_scopes.h"
#include "platform/posix/console/console_user_cache.h"
#include "platform/posix/follow/child_reaper.h"
#include "platform/posix/follow/launch_records.h"
#include "platform/posix/follow/watchdog_reader.h"
#include "platform/posix/follow/watchdog_socket.h"
#include "platform/posix/launch/detached_launch.h"

namespace platform::posix {

// Where the console binding finds things; tests point them at fixtures.
struct ConsolePlaces {
  std::string runtimeBase = "/run/user";    // the users' runtime folders
  std::string cgroupRoot = "/sys/fs/cgroup";
  std::string procRoot = "/proc";
  std::string systemdRuntime = "/run/systemd/system";  // there when systemd runs the machine
  std::string launchRecords = kLaunchRecordsFolder;  // each entry's current launch
  std::string watchdogSockets = kWatchdogSocketsFolder;  // the launches' watchdog sockets
};

// What FindStarted does beyond finding a launch: the service binds the
// launch's watchdog socket again, so the program's pings count again; a
// program that only looks (the check) changes nothing.
enum class Finding { LooksOnly, TakesOver };

class LogindConsole final : public ConsoleSession {
 public:
  // `log` and `logSource`: where the one entry about missing scopes goes.
  // `closer`: where the descriptors users pass to the launches' watchdog
  // sockets are closed (shared with the window probe's agent channel, so
  // one bound counts each user's).
  LogindConsole(EventLog& log, std::string logSource, ConsolePlaces places = {},
                Finding finding = Finding::LooksOnly,
                std::shared_ptr<DescriptorCloser> closer = std::make_shared<DescriptorCloser>());

  // A ConsoleUser (console_user.h) or nullptr.
  std::unique_ptr<platform::ConsoleUser> QueryConsoleUser() override;
  // Runs exactly `options.programFile` with `options.argumentWords` (the
  // command line's shell-style words, split once when the watch list
  // loaded) as the user, with its output going to the journal under the
  // program's file name. With `options.hangSeconds`, the launch gets a
  // watchdog socket of its own and the watchdog protocol's environment
  // (watchdog_socket.h); where no socket can be made it runs without. No
  // program and the errno when there is no first word (EINVAL), nothing
  // resolved (ENOENT) or the program could not be started.
  StartAttempt Launch(const platform::ConsoleUser& user, const LaunchOptions& options) override;
  // The entry's current launch as its record names it, while it runs as
  // recorded (launch_adoption.h). Changes nothing but, where it takes over,
  // the launch's watchdog socket, bound again at its recorded name: the
  // check program asks too.
  std::unique_ptr<StartedProgram> FindStarted(const std::string& entryName) override;
  // seat0 asked afresh, past the cache.
  ConsoleDescription DescribeConsole() override;

 private:
  // Puts the waiting process into a cgroup of its own; its path, or empty.
  std::string Place(SdBus& bus, const std::string& entryName, uid_t uid, pid_t pid);
  std::unique_ptr<StartedProgram> Follow(LaunchResult& result, const std::string& cgroup,
                                         const std::string& entryName, const ConsoleUser& user,
                                         std::unique_ptr<WatchdogSocket> watchdog);
  void SayOnce(const std::string& problem);

  EventLog& log_;
  std::string logSource_;
  bool said_ = false;
  std::string runtimeBase_;
  std::string cgroupRoot_;
  std::string procRoot_;
  std::string watchdogSockets_;
  Finding finding_;
  bool systemdRuns_;
  ConsoleUserCache console_;
  LaunchScopes scopes_;
  LaunchCgroups cgroups_;
  std::shared_ptr<const LaunchRecords> records_;
  // Shared with the first processes it may have to take over.
  std::shared_ptr<ChildReaper> reaper_ = std::make_shared<ChildReaper>();
  // Reads every launch's watchdog socket; shared with the sockets, which
  // may outlive this object.
  std::shared_ptr<WatchdogReader> watchdogReader_;
};

}  // namespace platform::posix
