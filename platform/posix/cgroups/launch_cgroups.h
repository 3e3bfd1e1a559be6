// Cgroups of the service's own for launched programs, where systemd does not
// run the machine but the unified cgroup hierarchy is there to write: each
// launch gets a cgroup beneath the service's own, named as a scope would be,
// and everything the program starts stays in it. The launch's record
// (launch_records.h) names its cgroup for a restarted service; cgroups of
// earlier launches that have emptied go at the entry's next launch.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::posix {

class LaunchCgroups {
 public:
  explicit LaunchCgroups(std::string cgroupRoot = "/sys/fs/cgroup", std::string procRoot = "/proc");

  // Makes the launch's cgroup and moves `pid` into it: the cgroup's path in
  // the hierarchy, or empty with `problem` set when that cannot be done.
  std::string Place(const std::string& entryName, pid_t pid, std::string& problem) const;

 private:
  template <typename Visit>
  void ForEachOfEntry(const std::string& entryName, Visit visit) const;
  // Removes the entry's cgroups that hold nothing any more.
  void RemoveEmpty(const std::string& entryName) const;
  // The folder that holds the launches' cgroups, beneath the service's own
  // cgroup; its path in the hierarchy, empty without a unified hierarchy.
  std::string LaunchesPath() const;

  std::string cgroupRoot_;
  std::string procRoot_;
};

}  // namespace platform::posix
