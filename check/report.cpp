#include "render.h"
#include "report.h"

#include <algorithm>

namespace check {

bool EntryReport::Running() const {
  if (fromStatusFile) return serviceSaysRunning;
  return startedRuns || std::any_of(processes.begin(), processes.end(),
                                    [](const SeenProcess& process) { return process.Counts(); });
}

namespace {

ExitStatus CandidateStatus(const Report& report) {
  if (report.file == Report::File::Missing || report.file == Report::File::NotOpened) return kCheckNotMade;
  if (report.file != Report::File::Read) return kUntrustedOrUnreadable;
  return report.warnings.empty() ? kNothingToReport : kWarnings;
}

}  // namespace

// What the service will do with the file is known even where the machine
// could not be looked at, so a bad file or a dead service outranks a check
// not made.
ExitStatus Report::Status() const {
  if (candidate) return CandidateStatus(*this);
  if (file == File::NotOpened) return kCheckNotMade;
  if (file != File::Read || ServiceStopped() || ServiceSilent()) return kUntrustedOrUnreadable;
  if (processesUnreadable || console.unreadable) return kCheckNotMade;
  if (limitedView && !(service && service->readable)) return kCheckNotMade;
  return warnings.empty() ? kNothingToReport : kWarnings;
}

bool Report::ServiceStopped() const { return service && service->readable && !service->running; }

bool Report::ServiceSilent() const {
  const std::optional<std::int64_t> since = SecondsSinceLastCheck();
  return !ServiceStopped() && since && *since > kSilentAfterSeconds;
}

std::optional<std::int64_t> Report::SecondsSinceLastCheck() const {
  if (!service || !service->readable || service->lastCheck == 0) return std::nullopt;
  return now > service->lastCheck ? now - service->lastCheck : 0;
}

const char* FileStateWord(Report::File file) {
  switch (file) {
    case Report::File::Read: return "trusted";
    case Report::File::Missing: return "missing";
    case Report::File::Untrusted: return "untrusted";
    case Report::File::Unreadable: return "unreadable";
    case Report::File::NotOpened: return "not-opened";
  }
  return "untrusted";
}

// The service counts the delay down one tick at a time and checks on the
// tick after; the timer's first tick comes one interval after the start.
std::uint32_t FirstCheckSeconds(const Report& report) {
  return (static_cast<std::uint32_t>(report.delayTicks) + 1) * report.tickSeconds;
}

}  // namespace check
