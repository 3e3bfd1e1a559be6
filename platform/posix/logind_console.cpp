/*
 * Launches programs detached as the console user and finds them again by entry name. Launch splits
 * the command line, fills a DetachedLaunch from the words, the user and the options, and passes a
 * callback that lets scopes_ place the new process. Whether that yields a scope name decides which
 * kind of StartedProgram comes back. FindStarted asks the same scopes_ by entry name.
 */
#include "logind_console.h"

#include <cerrno>
#include <cstring>

#include "console_user.h"
#include "detached_launch.h"
#include "launch_environment.h"
#include "launched_program.h"
#include "platform/shell_words.h"
#include "platform/text.h"

namespace platform::posix {
namespace {

// A failed start carries no program; the errno value goes out both as a number and as its text.
StartAttempt Failed(int error) {
  return {nullptr, static_cast<std::uint32_t>(error), std::strerror(error)};
}

}  // namespace

LogindConsole::LogindConsole(EventLog& log, std::string logSource, ConsolePlaces places)
    : runtimeBase_(std::move(places.runtimeBase)),
      scopes_(log, std::move(logSource), std::move(places.cgroupRoot), std::move(places.procRoot)) {}

std::unique_ptr<platform::ConsoleUser> LogindConsole::QueryConsoleUser() { return console_.Query(); }

StartAttempt LogindConsole::Launch(const platform::ConsoleUser& consoleUser,
                                   const LaunchOptions& options) {
  // Only this object hands out console users, all of this kind.
  const auto& user = static_cast<const ConsoleUser&>(consoleUser);
  std::optional<std::vector<std::string>> words = SplitShellWords(options.commandLine);
  // words->front() names the program in several steps below, so the list must hold a first word
  // that is not empty.
  if (!words || words->empty() || words->front().empty()) return Failed(EINVAL);
  SdBus bus;
  const ScopedFd output(bus.OpenJournalStream(FileNameAfter(words->front(), "/")));
  DetachedLaunch launch;
  launch.candidates = ExecCandidates(words->front(), kLaunchPath);
  // Moves the words away, so whatever reads words->front() has to come before this line.
  launch.argv = std::move(*words);
  launch.environment = LaunchEnvironment(user, runtimeBase_);
  launch.workingDirectory = options.workingDirectory;
  launch.uid = user.uid;
  launch.gid = user.gid;
  launch.groups = user.groups;
  launch.outputFd = output.Get();
  std::string scope;
  LaunchResult result = LaunchDetached(launch, [&](pid_t pid) {
    // The captured `scope` carries the name out of the callback; it stays empty when the callback
    // does not run or Place returns no name.
    scope = scopes_.Place(bus, options.entryName, user.uid, pid);
  });
  if (result.error != 0) return Failed(result.error);
  if (!scope.empty()) return {std::make_unique<ScopeProgram>(scope, result.pid), 0, ""};
  // The program's first process leads a session of its own.
  return {std::make_unique<SessionProgram>(std::move(result.pidfd), result.pid), 0, ""};
}

std::unique_ptr<StartedProgram> LogindConsole::FindStarted(const std::string& entryName) {
  const std::string scope = scopes_.FindPopulated(entryName);
  if (scope.empty()) return nullptr;
  // Only the scope's name is known here, so no pid is passed, unlike in Launch.
  return std::make_unique<ScopeProgram>(scope);
}

ConsoleDescription LogindConsole::DescribeConsole() { return LookUpConsoleUser(kConsoleSeat).description; }

}  // namespace platform::posix
