#include "platform/posix/console/logind_console.h"

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/message_ids.h"
#include "platform/posix/console/console_user.h"
#include "platform/posix/console/launch_environment.h"
#include "platform/posix/console/launched_program.h"
#include "platform/shell_words.h"
#include "platform/text.h"
#include "texts/service_texts.h"

namespace platform::posix {
namespace {

constexpr int kFailedChildWaitMs = 200;

StartAttempt Failed(int error) {
  return {nullptr, static_cast<std::uint32_t>(error), std::strerror(error)};
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

LogindConsole::LogindConsole(EventLog& log, std::string logSource, ConsolePlaces places)
    : log_(log), logSource_(std::move(logSource)), runtimeBase_(std::move(places.runtimeBase)),
      cgroupRoot_(places.cgroupRoot), procRoot_(places.procRoot),
      systemdRuns_(IsFolder(places.systemdRuntime)), scopes_(places.cgroupRoot, places.procRoot),
      cgroups_(places.cgroupRoot, places.procRoot),
      records_(std::make_shared<SessionRecords>(places.sessionRecords)) {}

std::unique_ptr<platform::ConsoleUser> LogindConsole::QueryConsoleUser() { return console_.Query(); }

StartAttempt LogindConsole::Launch(const platform::ConsoleUser& consoleUser,
                                   const LaunchOptions& options) {
  // Only this object hands out console users, all of this kind.
  const auto& user = static_cast<const ConsoleUser&>(consoleUser);
  std::optional<std::vector<std::string>> words = SplitShellWords(options.commandLine);
  if (!words || words->empty() || words->front().empty()) return Failed(EINVAL);
  // The file the check resolved, never the word searched for again: a
  // relative word would otherwise be looked up from the working directory.
  if (options.programFile.empty()) return Failed(ENOENT);
  SdBus bus;
  const ScopedFd output(bus.OpenJournalStream(FileNameAfter(words->front(), "/")));
  DetachedLaunch launch;
  launch.candidates = {options.programFile};
  launch.argv = std::move(*words);
  launch.environment = LaunchEnvironment(user, runtimeBase_);
  launch.workingDirectory = options.workingDirectory;
  launch.uid = user.uid;
  launch.gid = user.gid;
  launch.groups = user.groups;
  launch.outputFd = output.Get();
  std::string cgroup;
  LaunchResult result = LaunchDetached(launch, [&](pid_t pid) {
    cgroup = Place(bus, options.entryName, user.uid, pid);
    return cgroup.empty() ? Following::ByKeeper : Following::ByCgroup;
  });
  if (result.error != 0) {
    // The child exits right after its report: reaped here after a short,
    // bounded wait, or by the reaper when its user holds it.
    if (result.pidfd) {
      pollfd ended{result.pidfd.Get(), POLLIN, 0};
      ::poll(&ended, 1, kFailedChildWaitMs);
      reaper_->Adopt(std::move(result.pidfd));
    }
    return Failed(result.error);
  }
  return {Follow(result, cgroup, options.entryName), 0, ""};
}

std::string LogindConsole::Place(SdBus& bus, const std::string& entryName, uid_t uid, pid_t pid) {
  std::string problem;
  const std::string path = systemdRuns_ ? scopes_.Place(bus, entryName, uid, pid, problem)
                                        : cgroups_.Place(entryName, pid, problem);
  if (path.empty()) SayOnce(problem);
  return path;
}

std::unique_ptr<StartedProgram> LogindConsole::Follow(LaunchResult& result, const std::string& cgroup,
                                                      const std::string& entryName) {
  auto first = std::make_unique<FirstProcess>(std::move(result.pidfd), result.pid, reaper_);
  if (!cgroup.empty()) {
    records_->Remove(entryName);
    return std::make_unique<CgroupProgram>(UnifiedCgroupRoot(cgroupRoot_), cgroup, std::move(first),
                                           !systemdRuns_, procRoot_);
  }
  // `first` is the launch's keeper.
  auto keeper = std::make_unique<KeeperProcess>(std::move(first), std::move(result.keeperReports), result.firstPid);
  auto program = std::make_unique<SessionProgram>(std::move(keeper), procRoot_);
  program->KeepRecord(records_, entryName);
  return program;
}

void LogindConsole::SayOnce(const std::string& problem) {
  if (said_) return;
  said_ = true;
  log_.ReportEntry(logSource_, texts::NoCgroupsOfTheirOwn(problem), {kNoCgroupsMessageId, {}, {}});
}

std::unique_ptr<StartedProgram> LogindConsole::FindStarted(const std::string& entryName) {
  const std::string path = systemdRuns_ ? scopes_.FindPopulated(entryName) : cgroups_.FindPopulated(entryName);
  if (!path.empty()) {
    return std::make_unique<CgroupProgram>(UnifiedCgroupRoot(cgroupRoot_), path, nullptr, !systemdRuns_,
                                           procRoot_);
  }
  const std::optional<SessionMark> mark = records_->Read(entryName);
  if (!mark) return nullptr;
  // Finding changes nothing (the check program asks too): a record of a
  // launch that has ended is replaced at the entry's next launch.
  auto program = std::make_unique<SessionProgram>(*mark, procRoot_);
  if (!program->Running()) return nullptr;
  program->FollowRecord(records_, entryName);
  return program;
}

ConsoleDescription LogindConsole::DescribeConsole() { return LookUpConsoleUser(kConsoleSeat).description; }

}  // namespace platform::posix
