// What a restarted service takes over: an entry's current launch, as its
// record names it, and only while what runs matches the record (start
// times, never pids alone). Scopes and cgroups of earlier launches (a
// crashed program's leftover helper, say) are never taken over.
#pragma once

#include <memory>
#include <string>

#include "platform/console_session.h"
#include "platform/posix/follow/launch_records.h"
#include "platform/posix/follow/watched_launch.h"

namespace platform::posix {

// The launch `record` names for the entry `entryName`, followed as
// cgroup_program.h and keeper_program.h say for a launch found again, or
// nullptr when it does not run as recorded. `unifiedRoot`: where the unified cgroup hierarchy is
// mounted (empty without one). Changes nothing (its watchdog socket is the
// caller's to bind again).
std::unique_ptr<WatchedLaunch> AdoptRecordedLaunch(const LaunchRecord& record, const std::string& entryName,
                                                   const std::string& unifiedRoot,
                                                   const std::string& procRoot = "/proc");

}  // namespace platform::posix
