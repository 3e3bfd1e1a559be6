#include "render.h"
#include "report.h"

#include <algorithm>

namespace check {

bool EntryReport::Running() const {
  return startedRuns || std::any_of(processes.begin(), processes.end(),
                                    [](const SeenProcess& process) { return process.Counts(); });
}

ExitStatus Report::Status() const {
  if (file != File::Read) return kUntrustedOrUnreadable;
  return warnings.empty() ? kNothingToReport : kWarnings;
}

const char* FileStateWord(Report::File file) {
  switch (file) {
    case Report::File::Read: return "trusted";
    case Report::File::Missing: return "missing";
    case Report::File::Untrusted: return "untrusted";
  }
  return "untrusted";
}

// The service counts the delay down one tick at a time and checks on the
// tick after; the timer's first tick comes one interval after the start.
std::uint32_t FirstCheckSeconds(const Report& report) {
  return (static_cast<std::uint32_t>(report.delayTicks) + 1) * report.tickSeconds;
}

}  // namespace check
