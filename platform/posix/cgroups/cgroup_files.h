// What the service reads of the unified cgroup hierarchy (cgroup v2): where
// it is mounted, which cgroup a process is in, whether a cgroup still holds
// processes and which; and the one file it writes to end them all. Every
// cgroup file a launch's rooms read is read here.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::posix {

// Where the unified hierarchy is mounted: `cgroupRoot` itself (cgroup v2
// alone), its "unified" folder (beside version 1), or empty when neither.
std::string UnifiedCgroupRoot(const std::string& cgroupRoot);

// The path of process `pid` in the unified cgroup hierarchy (its "0::"
// line), or empty.
std::string CgroupPathOf(const std::string& procRoot, pid_t pid);

// Whether the cgroup at `folder` holds any process now.
bool CgroupPopulated(const std::string& folder);

// How many processes the cgroup at `folder` holds itself (its cgroup.procs).
std::uint32_t ProcessesIn(const std::string& folder);

// The processes of the cgroup at `folder` and of every cgroup beneath it,
// as their cgroup.procs list them now.
std::vector<pid_t> ProcessesBeneath(const std::string& folder);

// Kills every process of the cgroup at `folder` and beneath it at once, with
// SIGKILL, through its cgroup.kill; false where the kernel has no such file
// (before Linux 5.14) or it cannot be written.
bool KillCgroup(const std::string& folder);

// The inode number of the cgroup folder `folder`, which tells it apart from
// a later cgroup of the same path; 0 when there is no such folder.
unsigned long long CgroupFolderId(const std::string& folder);

}  // namespace platform::posix
