#include "platform/posix/follow/cgroup_program.h"

#include <unistd.h>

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
  if (first_) {
    const OwnChild::State state = first_->Check();
    if (state == OwnChild::State::Running) return true;
    const LaunchEnd how = first_->How();
    first_.reset();  // reaped, its pidfd closed: the cgroup follows the launch from here on
    if (state == OwnChild::State::EndedOtherwise) return FirstEnded(how);
    record_.HandOver();
  } else if (foundFirst_.pid != 0) {
    if (RunsAsMarked(procRoot_, foundFirst_)) return true;
    // Its exit status went with the service that started it: as after a crash.
    return FirstEnded(LaunchEnd{});
  }
  if (CgroupPopulated(folder_)) return true;
  return Ends(LaunchEnd{LaunchEnd::How::Exited, 0, 0});
}

// What the first process left behind does not keep the launch alive.
bool CgroupProgram::FirstEnded(LaunchEnd how) {
  how.leftBehind = ProcessesIn(folder_);
  return Ends(how);
}

// A cgroup the service made goes once it is empty; one that still holds a
// crashed program's leftovers goes at the entry's next launch.
bool CgroupProgram::Ends(LaunchEnd end) {
  end_ = end;
  record_.Ended();
  if (removeWhenEmpty_) ::rmdir(folder_.c_str());  // refused while it holds a process
  return false;
}

LaunchEnd CgroupProgram::End() const { return end_.value_or(LaunchEnd{}); }

bool CgroupProgram::Holds(std::uint32_t pid) {
  if (first_ && static_cast<pid_t>(pid) == first_->Pid()) return true;
  const std::string path = CgroupPathOf(procRoot_, static_cast<pid_t>(pid));
  return !path_.empty() && (path == path_ || path.starts_with(path_ + "/"));
}

std::uint32_t CgroupProgram::FirstPid() const { return static_cast<std::uint32_t>(firstPid_ > 0 ? firstPid_ : 0); }

}  // namespace platform::posix
