/*
 * Reads a process's start time from its stat file under the given root, first to build a mark and
 * later to tell whether the pid still stands for the process that was marked.
 */
#include "platform/posix/follow/process_marks.h"

#include <fcntl.h>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/processes/proc_names.h"

namespace platform::posix {
namespace {

bool ReadStat(const std::string& procRoot, pid_t pid, std::string& stat) {
  const ScopedFd proc(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return proc && ReadSmallFile(proc.Get(), (std::to_string(pid) + "/stat").c_str(), stat);
}

}  // namespace

ProcessMark MarkOf(const std::string& procRoot, pid_t pid) {
  std::string stat;
  if (pid <= 0 || !ReadStat(procRoot, pid, stat)) return {};
  return {pid, StatNumber(stat, kStatStartTime)};
}

bool RunsAsMarked(const std::string& procRoot, const ProcessMark& mark) {
  std::string stat;
  // A mark of pid 1 can be made but is refused here, as is the empty mark with pid 0.
  if (mark.pid <= 1 || !ReadStat(procRoot, mark.pid, stat) || StatShowsEnded(stat)) return false;
  return StatNumber(stat, kStatStartTime) == mark.startTime;
}

}  // namespace platform::posix
