/*
 * Starts a program with posix_spawnp and blocks until it ends, folding start errors, wait errors
 * and the way it ended into one CommandOutcome. SpawnAttributes must be built before the spawn,
 * which takes the child's signal mask and signal actions from it.
 */
#include "platform/posix/service_host/run_command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/posix/service_host/control_signals.h"

extern char** environ;

namespace platform::posix {
namespace {

// The control signals are blocked in the service; the command must get them.
struct SpawnAttributes {
  posix_spawnattr_t attr;
  SpawnAttributes() {
    ::posix_spawnattr_init(&attr);
    sigset_t none;
    ::sigemptyset(&none);
    // An ignored signal stays ignored across exec even when unblocked, so these actions are reset
    // to default as well.
    sigset_t controls = ControlSignalSet();
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &controls);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

}  // namespace

CommandOutcome RunCommand(const std::vector<std::string>& argv) {
  CommandOutcome outcome;
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  SpawnAttributes attributes;
  pid_t pid = 0;
  outcome.spawnError = ::posix_spawnp(&pid, pointers[0], nullptr, &attributes.attr,
                                      pointers.data(), environ);
  if (outcome.spawnError != 0) return outcome;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // A failed wait also lands in spawnError, so Succeeded() is false although the command did
    // start.
    if (errno != EINTR) return {errno, -1};
  }
  // Exit code 3 is reported as 3, death by SIGKILL as -1.
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace platform::posix
