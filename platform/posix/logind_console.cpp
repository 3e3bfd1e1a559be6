#include "logind_console.h"

#include "console_user.h"
#include "detached_launch.h"
#include "launch_environment.h"
#include "platform/shell_words.h"

namespace platform::posix {

LogindConsole::LogindConsole(std::string runtimeBase) : runtimeBase_(std::move(runtimeBase)) {}

std::unique_ptr<platform::ConsoleUser> LogindConsole::QueryConsoleUser() { return console_.Query(); }

std::unique_ptr<StartedProgram> LogindConsole::Launch(const platform::ConsoleUser& consoleUser,
                                                      const LaunchOptions& options) {
  // Only this object hands out console users, all of this kind.
  const auto& user = static_cast<const ConsoleUser&>(consoleUser);
  std::optional<std::vector<std::string>> words = SplitShellWords(options.commandLine);
  if (!words || words->empty() || words->front().empty()) return nullptr;
  DetachedLaunch launch;
  launch.candidates = ExecCandidates(words->front(), kLaunchPath);
  launch.argv = std::move(*words);
  launch.environment = LaunchEnvironment(user, runtimeBase_);
  launch.workingDirectory = options.workingDirectory;
  launch.uid = user.uid;
  launch.gid = user.gid;
  launch.groups = user.groups;
  if (LaunchDetached(launch) != 0) return nullptr;
  // The program belongs to init once started; nothing of it is kept yet.
  return std::make_unique<StartedProgram>();
}

}  // namespace platform::posix
