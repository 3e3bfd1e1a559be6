#include "platform/posix/follow/cgroup_program.h"

#include <unistd.h>

#include <algorithm>

#include "platform/posix/cgroups/cgroup_files.h"

namespace platform::posix {

CgroupProgram::CgroupProgram(const std::string& unifiedRoot, std::string path,
                             std::unique_ptr<OwnChild> first, bool removeWhenEmpty,
                             std::string procRoot)
    : folder_(unifiedRoot + path), path_(std::move(path)), first_(std::move(first)),
      firstPid_(first_ ? first_->Pid() : 0), removeWhenEmpty_(removeWhenEmpty), procRoot_(std::move(procRoot)) {}

CgroupProgram::CgroupProgram(const std::string& unifiedRoot, const LaunchRecord& found, std::string procRoot)
    : folder_(unifiedRoot + found.cgroup), path_(found.cgroup),
      foundFirst_(found.handedOver ? ProcessMark{} : found.first),
      firstPid_(found.handedOver ? 0 : found.first.pid),
      procRoot_(std::move(procRoot)) {}

bool CgroupProgram::Running() {
  if (end_) return false;
  const bool firstRuns = FirstRuns();
  if (ending_) return StillEnding(firstRuns);
  if (firstRuns) return true;
  // What a failed first process left behind does not keep the launch alive.
  if (failedFirst_) {
    LaunchEnd how = *failedFirst_;
    how.leftBehind = ProcessesIn(folder_);
    return Ends(how);
  }
  if (CgroupPopulated(folder_)) return true;
  return Ends(LaunchEnd{LaunchEnd::How::Exited, 0, 0});
}

// True while the first process runs. Once it has ended, a failure is kept
// and a hand-over recorded; from then on the cgroup follows the launch.
bool CgroupProgram::FirstRuns() {
  if (first_) {
    const OwnChild::State state = first_->Check();
    if (state == OwnChild::State::Running) return true;
    const LaunchEnd how = first_->How();
    first_.reset();  // reaped, its pidfd closed
    if (state == OwnChild::State::EndedOtherwise) {
      failedFirst_ = how;
    } else {
      record_.HandOver();
    }
  } else if (foundFirst_.pid != 0) {
    if (RunsAsMarked(procRoot_, foundFirst_)) return true;
    // Its exit status went with the service that started it: as after a crash.
    failedFirst_ = LaunchEnd{};
    foundFirst_ = {};
  }
  return false;
}

// Ended by the service: alive while its processes take a moment to die,
// each look killing again what is left; after the last look what is left
// (a process the kernel cannot kill yet) no longer keeps it alive.
bool CgroupProgram::StillEnding(bool firstRuns) {
  if ((firstRuns || CgroupPopulated(folder_)) && ending_->AnotherLook()) {
    KillCgroupProcesses(folder_, path_, procRoot_, ending_->signalled);
    return true;
  }
  LaunchEnd how = failedFirst_.value_or(LaunchEnd{});
  how.leftBehind = ProcessesIn(folder_);
  first_.reset();
  return Ends(EndedByService(how));
}

// A cgroup the service made goes once it is empty; one that still holds a
// crashed program's leftovers goes at the entry's next launch.
bool CgroupProgram::Ends(LaunchEnd end) {
  end_ = end;
  record_.Ended();
  DropWatchdog();
  if (removeWhenEmpty_) ::rmdir(folder_.c_str());  // refused while it holds a process
  return false;
}

LaunchEnd CgroupProgram::End() const { return end_.value_or(LaunchEnd{}); }

bool CgroupProgram::Holds(std::uint32_t pid) {
  if (first_ && static_cast<pid_t>(pid) == first_->Pid()) return true;
  const std::string path = CgroupPathOf(procRoot_, static_cast<pid_t>(pid));
  return !path_.empty() && (path == path_ || path.starts_with(path_ + "/"));
}

std::vector<std::uint32_t> CgroupProgram::Processes() {
  if (end_) return {};
  std::vector<std::uint32_t> pids;
  if (first_) pids.push_back(static_cast<std::uint32_t>(first_->Pid()));
  // An empty path would be the whole hierarchy, which no launch holds.
  if (!path_.empty()) {
    for (const pid_t pid : ProcessesBeneath(folder_)) {
      if (pid > 0) pids.push_back(static_cast<std::uint32_t>(pid));
    }
  }
  // The first process is listed twice once it is in the cgroup, and a
  // process moving to a cgroup beneath may show in both lists.
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  return pids;
}

bool CgroupProgram::EndAll() {
  if (end_) return true;
  if (!ending_) ending_.emplace();
  return KillCgroupProcesses(folder_, path_, procRoot_, ending_->signalled);
}

std::uint32_t CgroupProgram::FirstPid() const { return static_cast<std::uint32_t>(firstPid_ > 0 ? firstPid_ : 0); }

}  // namespace platform::posix
