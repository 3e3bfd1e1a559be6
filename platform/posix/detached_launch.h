// Starting a program detached from the service, as another user.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::posix {

struct DetachedLaunch {
  // The program's arguments, the program token first.
  std::vector<std::string> argv;
  // Paths tried in order with execve: the token itself when it holds a '/',
  // else the token in each folder of the search path.
  std::vector<std::string> candidates;
  // The whole environment, "NAME=value" each.
  std::vector<std::string> environment;
  // Changed to before the exec; nullopt keeps the service's own.
  std::optional<std::string> workingDirectory;
  // The identity the program runs as.
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// The candidates for a program token: itself when it holds a '/', else the
// token in each folder of `searchPath` (folders separated by ':').
std::vector<std::string> ExecCandidates(const std::string& token, const std::string& searchPath);

// Starts the program in a session of its own, with default signal handling,
// an empty signal mask, standard input from /dev/null, no descriptor of the
// service but standard output and error, the identity of `launch` (which it
// cannot leave again) and its working directory and environment. The
// program is a grandchild: the intermediate child is reaped here at once and
// the program belongs to init, so the service never waits for it and leaves
// no zombie. Returns 0 when the program's exec succeeded, else the errno of
// the step that failed (fork, set-up, chdir or exec).
int LaunchDetached(const DetachedLaunch& launch);

}  // namespace platform::posix
