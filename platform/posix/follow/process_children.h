// The processes beneath one process, found by following the children lists
// the kernel keeps per thread (/proc/<pid>/task/<tid>/children) from that
// process down: what is read follows the tree's own processes, never how
// the rest of the machine is laid out. What a launch's keeper holds
// (launch/launch_keeper.h), listed once a check.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/follow/process_marks.h"

namespace platform::posix {

// Every live process at most `generations` below the process `root` marks
// (not `root` itself). Each process is read through a descriptor of its own
// /proc folder, which never shows a later process of the same pid, and
// counts only while its parent is the process that listed it and started no
// later than it: a pid that ended and was given to another process between
// two reads is left out, and with it what it started. Empty when `root` does
// not run as marked; nullopt where the kernel keeps no children lists (built
// without CONFIG_PROC_CHILDREN), for the caller to read /proc whole instead
// (process_tree.h). Never waits.
std::optional<std::vector<ProcessMark>> DescendantsByChildren(const std::string& procRoot, const ProcessMark& root,
                                                              int generations);

}  // namespace platform::posix
