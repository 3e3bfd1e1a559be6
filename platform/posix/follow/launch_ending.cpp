#include "platform/posix/follow/launch_ending.h"

#include <signal.h>

#include <vector>

#include "platform/posix/cgroups/cgroup_files.h"
#include "platform/posix/follow/process_tree.h"

namespace platform::posix {
namespace {

// Rounds enough for a process that forks as fast as it can: each round
// stops or kills what the one before found, so what is left to find dwindles
// at once.
constexpr int kMaxRounds = 16;

// Signals every member `find` lists that is not held yet, while `keepAway`
// (the first process) is left alone; the number newly signalled.
template <typename Find, typename Belongs>
int SignalNewMembers(const Find& find, const Belongs& belongs, int signal, pid_t keepAway,
                     SignalledProcesses& signalled) {
  int signalledNow = 0;
  for (const pid_t pid : find()) {
    if (pid == keepAway || signalled.Holds(pid)) continue;
    if (signalled.Signal(pid, signal, belongs)) ++signalledNow;
  }
  return signalledNow;
}

template <typename Find, typename Belongs>
void InRounds(const Find& find, const Belongs& belongs, int signal, pid_t keepAway, SignalledProcesses& signalled) {
  for (int round = 0; round < kMaxRounds; ++round) {
    if (SignalNewMembers(find, belongs, signal, keepAway, signalled) == 0) return;
  }
}

}  // namespace

bool KillCgroupProcesses(const std::string& folder, const std::string& path, const std::string& procRoot,
                         SignalledProcesses& signalled) {
  return KillCgroup(folder) || KillListedProcesses(folder, path, procRoot, signalled);
}

bool KillListedProcesses(const std::string& folder, const std::string& path, const std::string& procRoot,
                         SignalledProcesses& signalled) {
  const auto find = [&folder] { return ProcessesBeneath(folder); };
  const auto belongs = [&](pid_t pid) {
    const std::string cgroup = CgroupPathOf(procRoot, pid);
    return !path.empty() && (cgroup == path || cgroup.starts_with(path + "/"));
  };
  InRounds(find, belongs, SIGKILL, 0, signalled);
  return !signalled.Empty() || ProcessesBeneath(folder).empty();
}

bool EndKeeperTree(const std::string& procRoot, const ProcessMark& keeper, pid_t firstPid,
                   SignalledProcesses& signalled) {
  if (!RunsAsMarked(procRoot, keeper)) return false;
  // Marks of the last listing, so that a process is only signalled while it
  // is the one that listing found: a member stays one while the keeper runs.
  std::vector<ProcessMark> members;
  const auto find = [&] {
    members = DescendantsOf(procRoot, keeper);
    std::vector<pid_t> pids;
    for (const ProcessMark& member : members) pids.push_back(member.pid);
    return pids;
  };
  const auto belongs = [&](pid_t pid) {
    for (const ProcessMark& member : members) {
      if (member.pid == pid) return RunsAsMarked(procRoot, member);
    }
    return false;
  };
  InRounds(find, belongs, SIGSTOP, 0, signalled);
  signalled.SignalAll(SIGKILL, firstPid);
  InRounds(find, belongs, SIGKILL, firstPid, signalled);
  signalled.Signal(firstPid, SIGKILL, belongs);
  return true;
}

LaunchEnd EndedByService(LaunchEnd natural) {
  const bool ownEnd = natural.how == LaunchEnd::How::Signalled ||
                      (natural.how == LaunchEnd::How::Exited && natural.code != 0);
  if (ownEnd) return natural;
  return {LaunchEnd::How::Signalled, SIGKILL, natural.leftBehind};
}

}  // namespace platform::posix
