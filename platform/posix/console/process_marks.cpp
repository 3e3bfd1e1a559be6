/*
 * Identifies a process by pid and start time together, so that a later process with a reused pid
 * is not mistaken for it. MarkOf takes the mark; RunsAsMarked reads the process's stat again and
 * compares.
 */
#include "platform/posix/console/process_marks.h"

#include <fcntl.h>

#include <charconv>
#include <string_view>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/processes/proc_names.h"

namespace platform::posix {
namespace {

constexpr int kStatStartTime = 19;

bool ReadStat(const std::string& procRoot, pid_t pid, std::string& stat) {
  const ScopedFd proc(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return proc && ReadSmallFile(proc.Get(), (std::to_string(pid) + "/stat").c_str(), stat);
}

unsigned long long StartTimeIn(std::string_view stat) {
  const std::string_view field = StatField(stat, kStatStartTime);
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be a number that fits; anything else gives 0.
  return error == std::errc() && end == field.data() + field.size() ? value : 0;
}

}  // namespace

ProcessMark MarkOf(const std::string& procRoot, pid_t pid) {
  std::string stat;
  if (pid <= 0 || !ReadStat(procRoot, pid, stat)) return {};
  return {pid, StartTimeIn(stat)};
}

bool RunsAsMarked(const std::string& procRoot, const ProcessMark& mark) {
  std::string stat;
  // An ended process not yet reaped keeps its pid and start time, so the comparison alone would
  // call it running.
  if (mark.pid <= 1 || !ReadStat(procRoot, mark.pid, stat) || StatShowsEnded(stat)) return false;
  return StartTimeIn(stat) == mark.startTime;
}

}  // namespace platform::posix
