// The processes that descend from one process, read from /proc in one pass:
// what a launch's keeper holds (launch/launch_keeper.h).
#pragma once

#include <string>
#include <vector>

#include "platform/posix/follow/process_marks.h"

namespace platform::posix {

// Every live process whose parent chain reaches the process `root` marks
// (not `root` itself), each parent started no later than its child, so a
// parent whose pid was given to a later process ends the chain. Empty when
// `root` does not run as marked.
std::vector<ProcessMark> DescendantsOf(const std::string& procRoot, const ProcessMark& root);

}  // namespace platform::posix
