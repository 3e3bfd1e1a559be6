#include "logind_console.h"

#include "console_user.h"
#include "detached_launch.h"
#include "launch_environment.h"
#include "platform/shell_words.h"

namespace platform::posix {

LogindConsole::LogindConsole(std::string runtimeBase) : runtimeBase_(std::move(runtimeBase)) {}

ConsoleSession::Token LogindConsole::QueryConsoleUserToken() {
  return console_.Query().release();
}

bool LogindConsole::CreateProcessAsUser(Token token, const LaunchOptions& options) {
  const auto& user = *static_cast<const ConsoleUser*>(token);
  std::optional<std::vector<std::string>> words = SplitShellWords(options.commandLine);
  if (!words || words->empty() || words->front().empty()) return false;
  DetachedLaunch launch;
  launch.candidates = ExecCandidates(words->front(), kLaunchPath);
  launch.argv = std::move(*words);
  launch.environment = LaunchEnvironment(user, runtimeBase_);
  launch.workingDirectory = options.workingDirectory;
  launch.uid = user.uid;
  launch.gid = user.gid;
  launch.groups = user.groups;
  return LaunchDetached(launch) == 0;
}

void LogindConsole::CloseToken(Token token) { delete static_cast<ConsoleUser*>(token); }

}  // namespace platform::posix
