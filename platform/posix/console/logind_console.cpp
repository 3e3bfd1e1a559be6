/*
 * Starts programs as the console's user and finds them again after the service restarts. Launch
 * forks through LaunchDetached, whose callback has Place put the waiting process into a cgroup;
 * Follow then writes the launch's record and builds the object that watches it. FindStarted goes
 * the other way, from the record back to such an object. The path Place returns picks the mode:
 * with a path the cgroup follows the launch, with an empty one its keeper does.
 */
#include "platform/posix/console/logind_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/message_ids.h"
#include "platform/posix/cgroups/cgroup_files.h"
#include "platform/posix/console/console_user.h"
#include "platform/posix/console/launch_environment.h"
#include "platform/posix/follow/cgroup_program.h"
#include "platform/posix/follow/keeper_program.h"
#include "platform/posix/follow/launch_adoption.h"
#include "platform/posix/launch/launch_keeper.h"
#include "platform/posix/processes/proc_names.h"
#include "platform/posix/processes/proc_process_owners.h"
#include "platform/text.h"
#include "texts/service_texts.h"

namespace platform::posix {
namespace {

// Bounds how long a failed Launch blocks its caller.
constexpr int kFailedChildWaitMs = 200;

// One errno gives both the code and its text: Failed(ENOENT) holds no program, 2 and "No such file
// or directory".
StartAttempt Failed(int error) {
  return {nullptr, static_cast<std::uint32_t>(error), std::strerror(error)};
}

// Follows symbolic links; a path that cannot be examined counts as no folder.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whom a recorded launch runs as: the record's user, or, in a record of an
// older form, the real user of its first process while that still runs as
// marked (read before the mark is checked again, so a reused pid never
// lends its user); unknown otherwise.
SessionUser RecordedRunsAs(const LaunchRecord& record, const std::string& procRoot) {
  std::optional<uid_t> uid = record.uid;
  std::string status;
  if (!uid && record.first.pid > 0 &&
      ReadSmallFile(AT_FDCWD, (procRoot + "/" + std::to_string(record.first.pid) + "/status").c_str(), status)) {
    const long real = RealUidFromStatus(status);
    // The sign is tested before the cast because uid_t is unsigned: -1 would turn into 4294967295
    // and pass for a user.
    if (real >= 0 && RunsAsMarked(procRoot, record.first)) uid = static_cast<uid_t>(real);
  }
  // Unknown stays empty and not 0, which would name root.
  if (!uid) return {};
  return {std::to_string(*uid), record.session};
}

}  // namespace

// cgroupRoot and procRoot are copied, not moved, because scopes_ and cgroups_ read them from
// `places` again further down. Whether systemd runs is looked up once, here, so every launch of
// this object takes the same branch in Place and Follow.
LogindConsole::LogindConsole(EventLog& log, std::string logSource, ConsolePlaces places, Finding finding,
                             std::shared_ptr<DescriptorCloser> closer)
    : log_(log), logSource_(std::move(logSource)), runtimeBase_(std::move(places.runtimeBase)),
      cgroupRoot_(places.cgroupRoot), procRoot_(places.procRoot), watchdogSockets_(std::move(places.watchdogSockets)),
      finding_(finding),
      systemdRuns_(IsFolder(places.systemdRuntime)), scopes_(places.cgroupRoot, places.procRoot),
      cgroups_(places.cgroupRoot, places.procRoot),
      records_(std::make_shared<LaunchRecords>(places.launchRecords)),
      watchdogReader_(std::make_shared<WatchdogReader>(std::move(closer))) {}

std::unique_ptr<platform::ConsoleUser> LogindConsole::QueryConsoleUser() { return console_.Query(); }

StartAttempt LogindConsole::Launch(const platform::ConsoleUser& consoleUser,
                                   const LaunchOptions& options) {
  // Only this object hands out console users, all of this kind.
  const auto& user = static_cast<const ConsoleUser&>(consoleUser);
  const std::vector<std::string>& words = options.argumentWords;
  if (words.empty() || words.front().empty()) return Failed(EINVAL);
  // The file the check resolved, never the word searched for again: a
  // relative word would otherwise be looked up from the working directory.
  if (options.programFile.empty()) return Failed(ENOENT);
  // The same bus serves the journal stream and, in the callback below, the scope. `output` owns
  // the descriptor that launch.outputFd only numbers, so it must live until LaunchDetached has
  // returned.
  SdBus bus;
  const ScopedFd output(bus.OpenJournalStream(FileNameAfter(words.front(), "/")));
  DetachedLaunch launch;
  launch.program = options.programFile;
  launch.argv = words;
  launch.environment = LaunchEnvironment(user, runtimeBase_);
  int watchdogError = 0;
  std::unique_ptr<WatchdogSocket> watchdog =
      options.hangSeconds > 0
          ? WatchdogSocket::Make(watchdogSockets_, user.uid, user.gid, watchdogReader_, watchdogError)
          : nullptr;
  // The environment names the socket's path, so it is extended only when there is a socket.
  if (watchdog) {
    AddWatchdogEnvironment(launch.environment, watchdog->Path(), options.hangSeconds);
    launch.tellsWatchdogPid = true;
  }
  launch.workingDirectory = options.workingDirectory;
  launch.uid = user.uid;
  launch.gid = user.gid;
  launch.groups = user.groups;
  launch.outputFd = output.Get();
  launch.keeperTitle = KeeperTitle(options.entryName);
  std::string cgroup;
  // The callback sets `cgroup` by reference, and Follow reads it afterwards: the mode chosen here
  // and the one recorded there rest on the same value.
  LaunchResult result = LaunchDetached(launch, [&](pid_t pid) {
    cgroup = Place(bus, options.entryName, user.uid, pid);
    return cgroup.empty() ? Following::ByKeeper : Following::ByCgroup;
  });
  if (result.error != 0) {
    // The child exits right after its report: reaped here after a short,
    // bounded wait, or by the reaper when its user holds it.
    if (result.pidfd) {
      // A pidfd turns readable when its process ends. The result of poll does not matter, as the
      // reaper gets the descriptor after an end and after a timeout alike.
      pollfd ended{result.pidfd.Get(), POLLIN, 0};
      ::poll(&ended, 1, kFailedChildWaitMs);
      reaper_->Adopt(std::move(result.pidfd));
    }
    return Failed(result.error);
  }
  return {Follow(result, cgroup, options.entryName, user, std::move(watchdog)), 0, ""};
}

// A failure here does not fail the launch: the empty path makes the callback choose the keeper.
// Where systemd runs, a scope that cannot be made is not retried as a folder of the service's own.
std::string LogindConsole::Place(SdBus& bus, const std::string& entryName, uid_t uid, pid_t pid) {
  std::string problem;
  const std::string path = systemdRuns_ ? scopes_.Place(bus, entryName, uid, pid, problem)
                                        : cgroups_.Place(entryName, pid, problem);
  if (path.empty()) SayOnce(problem);
  return path;
}

// The launch's record is written before the program is followed: a service
// that stops right after still finds it.
std::unique_ptr<StartedProgram> LogindConsole::Follow(LaunchResult& result, const std::string& cgroup,
                                                      const std::string& entryName, const ConsoleUser& user,
                                                      std::unique_ptr<WatchdogSocket> watchdog) {
  // result.pid is the service's direct child: the program itself when a cgroup follows, the keeper
  // otherwise.
  auto first = std::make_unique<OwnChild>(std::move(result.pidfd), result.pid, reaper_);
  LaunchRecord record;
  record.session = user.sessionId;
  record.uid = user.uid;
  const SessionUser runsAs{std::to_string(user.uid), user.sessionId};
  // Filled in before the socket is moved into the program below; FindStarted needs the name and
  // both ids to bind it again.
  if (watchdog) record.watchdog = WatchdogRecord{watchdog->Name(), user.uid, user.gid};
  if (!cgroup.empty()) {
    const std::string root = UnifiedCgroupRoot(cgroupRoot_);
    record.mode = systemdRuns_ ? LaunchRecord::Mode::Scope : LaunchRecord::Mode::Cgroup;
    record.cgroup = cgroup;
    // The path starts with a slash, so root "/sys/fs/cgroup" and cgroup "/a/b" join to
    // "/sys/fs/cgroup/a/b". The id tells this folder from a later one of the same name.
    record.cgroupId = CgroupFolderId(root + cgroup);
    record.first = MarkOf(procRoot_, result.pid);
    auto program = std::make_unique<CgroupProgram>(root, cgroup, std::move(first), !systemdRuns_, procRoot_);
    program->KeepRecord(KeptRecord(records_, entryName, record));
    program->KeepWatchdog(std::move(watchdog));
    program->KeepRunsAs(runsAs);
    return program;
  }
  // `first` is the launch's keeper.
  auto keeper = std::make_unique<KeeperProcess>(std::move(first), std::move(result.keeperReports), result.firstPid);
  auto program = std::make_unique<KeeperProgram>(std::move(keeper), procRoot_);
  record.mode = LaunchRecord::Mode::Keeper;
  // Two processes are marked here: with keeper 500 and program 501, result.pid is 500 and
  // result.firstPid 501. The keeper's mark decides after a restart whether the launch still lives.
  record.keeper = program->KeeperMark();
  record.first = MarkOf(procRoot_, result.firstPid);
  program->KeepRecord(KeptRecord(records_, entryName, record));
  program->KeepWatchdog(std::move(watchdog));
  program->KeepRunsAs(runsAs);
  return program;
}

// Logs the first problem only, for the life of this object; otherwise a machine without usable
// cgroups would add an entry at every launch.
void LogindConsole::SayOnce(const std::string& problem) {
  if (said_) return;
  said_ = true;
  log_.ReportEntry(logSource_, texts::NoCgroupsOfTheirOwn(problem), {kNoCgroupsMessageId, {}, {}});
}

std::unique_ptr<StartedProgram> LogindConsole::FindStarted(const std::string& entryName) {
  const std::optional<LaunchRecord> record = records_->Read(entryName);
  if (!record) return nullptr;
  std::unique_ptr<WatchedLaunch> program =
      AdoptRecordedLaunch(*record, entryName, UnifiedCgroupRoot(cgroupRoot_), procRoot_);
  // Set before the return below, so a caller that only looks learns the user too.
  if (program) program->KeepRunsAs(RecordedRunsAs(*record, procRoot_));
  if (!record->watchdog || finding_ != Finding::TakesOver) return program;
  if (!program) {
    // The launch is over, and its record still names the socket, so the name is used to clear it
    // away.
    RemoveWatchdogSocket(watchdogSockets_, record->watchdog->name);
    return program;
  }
  // Where it cannot be bound again, the launch is not judged by pings.
  int error = 0;
  // It has to be the recorded name: the running program got the path in its environment at its
  // start and cannot be told another.
  program->KeepWatchdog(WatchdogSocket::BindAgain(watchdogSockets_, record->watchdog->name, record->watchdog->uid,
                                                  record->watchdog->gid, watchdogReader_, error));
  return program;
}

ConsoleDescription LogindConsole::DescribeConsole() { return LookUpConsoleUser(kConsoleSeat).description; }

}  // namespace platform::posix
