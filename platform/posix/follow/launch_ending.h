// Ending every process of a launch at the service's word
// (StartedProgram::EndAll) and nothing else, without waiting for them to go.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/console_session.h"
#include "platform/posix/follow/process_marks.h"
#include "platform/posix/follow/signalled_processes.h"

namespace platform::posix {

// What EndAll started in a launch: the processes it signalled, and how many
// more looks (calls of Running) the launch gets for them to go.
struct Ending {
  SignalledProcesses signalled;
  int looksLeft = 2;
  bool AnotherLook() { return looksLeft-- > 0; }
};

// Kills what the cgroup at `folder` (`path` in the hierarchy) holds, and
// what the cgroups beneath it hold: at once through cgroup.kill where the
// kernel has it, else as KillListedProcesses. False when neither could tell
// them.
bool KillCgroupProcesses(const std::string& folder, const std::string& path, const std::string& procRoot,
                         SignalledProcesses& signalled);

// Kills each process those cgroups' cgroup.procs list, held by its pidfd
// and signalled only while it is in the cgroup, in rounds until one finds no
// process it has not signalled yet. A process cannot leave the cgroup, and
// what it forked before its signal is in the cgroup too, so the next round
// finds it. False when processes are listed and none could be told.
bool KillListedProcesses(const std::string& folder, const std::string& path, const std::string& procRoot,
                         SignalledProcesses& signalled);

// Ends the processes that descend from the keeper `keeper` (its launch; the
// keeper goes by itself once they have). Each is first stopped, in rounds
// until one finds no process not stopped yet (a stopped process forks no
// more); then all are killed, those that still turn up killed in further
// rounds, and the first process `firstPid` (0: it has handed over) last, so
// the keeper, which exits when the first process ends, is there for whatever
// the others leave while they die. False when the keeper does not run as
// marked.
bool EndKeeperTree(const std::string& procRoot, const ProcessMark& keeper, pid_t firstPid,
                   SignalledProcesses& signalled);

// How a launch the service ended reports its end: a first process that ended
// by a signal, or exited with a failure of its own, as it did; a hand-over
// or an end not known as ended by SIGKILL.
LaunchEnd EndedByService(LaunchEnd natural);

}  // namespace platform::posix
