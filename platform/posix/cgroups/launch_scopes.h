// Scope units for launched programs. Each launch gets a transient scope in
// the console user's slice, named after the watch entry and the new process,
// so that the programs are the user's and not the service's (stopping or
// restarting the service leaves them running); the launch's record
// (launch_records.h) names the scope for a restarted service.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/posix/cgroups/sd_bus.h"

namespace platform::posix {

// "vessik-<entry>-" with the entry name escaped as unit names require (every
// byte but letters, digits, ':', '_' and a '.' that does not lead becomes
// \xNN); a long name is cut and a hash of the whole added, so names stay
// within systemd's 255 bytes.
std::string ScopeUnitPrefix(const std::string& entryName);
// The prefix, the process identifier and ".scope".
std::string ScopeUnitName(const std::string& entryName, pid_t pid);

class LaunchScopes {
 public:
  // `cgroupRoot`: where the cgroup file systems are mounted.
  explicit LaunchScopes(std::string cgroupRoot = "/sys/fs/cgroup", std::string procRoot = "/proc");

  // Puts `pid` into a new scope of user-<uid>.slice and waits, at most two
  // seconds, until it is there. The scope's path in the unified hierarchy,
  // or empty with `problem` set when no scope could be made.
  std::string Place(SdBus& bus, const std::string& entryName, uid_t uid, pid_t pid,
                    std::string& problem) const;

 private:
  std::string WaitUntilInScope(pid_t pid, const std::string& unit) const;

  std::string cgroupRoot_;
  std::string procRoot_;
};

}  // namespace platform::posix
