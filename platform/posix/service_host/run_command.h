// Running a helper command (systemctl) and waiting for it.
#pragma once

#include <string>
#include <vector>

namespace platform::posix {

struct CommandOutcome {
  int spawnError = 0;  // errno when the command could not be started
  int exitStatus = 0;  // its exit status; -1 when a signal ended it
  bool Succeeded() const { return spawnError == 0 && exitStatus == 0; }
};

// Runs argv[0], searched on PATH, with the service's standard streams and
// default signal handling, and waits for it.
CommandOutcome RunCommand(const std::vector<std::string>& argv);

}  // namespace platform::posix
