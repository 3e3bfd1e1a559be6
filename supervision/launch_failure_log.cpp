/*
 * Decides which launch outcomes reach the event log and keeps repeats out. The entry itself
 * carries the memory: LoggedLaunchFailure holds the last failure written and LoggedFailing the
 * last failing state written, and both are updated just before the report goes out.
 */
#include "launch_failure_log.h"

#include "platform/message_ids.h"
#include "texts/service_texts.h"

namespace supervision {
namespace {

std::optional<LaunchFailure> FailureOf(const LaunchResult& result) {
  switch (result.outcome) {
    case LaunchOutcome::NotCreated: return LaunchFailure{result.outcome, result.osError, platform::LaunchEnd::How::Unknown};
    // The exit code or signal number shares `code` with the OS error; `outcome` and `how` keep
    // equal numbers of different kinds apart.
    case LaunchOutcome::EndedAtOnce: return LaunchFailure{result.outcome, result.end.code, result.end.how};
    case LaunchOutcome::Created:
    case LaunchOutcome::NoToken: break;
  }
  return std::nullopt;
}

}  // namespace

std::string LaunchFailureText(const tRItem& entry) {
  // Dereferenced unchecked: the entry must have a LastLaunch, which LogLaunchFailure makes sure of
  // before it calls.
  const LaunchResult& result = *entry.LastLaunch;
  if (result.outcome == LaunchOutcome::EndedAtOnce) {
    return texts::LaunchEndedAtOnce(entry.Name, result.end, entry.CommandLine);
  }
  return texts::LaunchFailed(entry.Name, result.osError, result.osErrorText, entry.CommandLine);
}

void LogLaunchFailure(tRItem& entry, platform::EventLog& log, const std::string& source) {
  if (!entry.LastLaunch) return;
  const std::optional<LaunchFailure> failure = FailureOf(*entry.LastLaunch);
  // Exit code 1 twice in a row is logged once; exit code 2 after it is logged again, and so is
  // code 1 after ForgetLoggedFailure.
  if (!failure || entry.LoggedLaunchFailure == failure) return;
  entry.LoggedLaunchFailure = failure;
  log.ReportEntry(source, LaunchFailureText(entry), {platform::kLaunchFailedMessageId, entry.Name, entry.CommandLine});
}

void LogFailingChange(tRItem& entry, platform::EventLog& log, const std::string& source) {
  const bool failing = entry.Status.Failing();
  // LoggedFailing turns a state into an event: only a change from the last logged value gets past
  // this line.
  if (failing == entry.LoggedFailing) return;
  entry.LoggedFailing = failing;
  // How the last launch ended, when it was created and its end was seen.
  const LastLaunch& last = entry.Status.Last();
  const std::optional<platform::LaunchEnd> lastEnd = last.ended ? std::optional(last.end) : std::nullopt;
  const std::string text = failing ? texts::ProgramFailing(entry.Name, kFailingLaunches, lastEnd, entry.CommandLine)
                                   : texts::ProgramNoLongerFailing(entry.Name, entry.CommandLine);
  log.ReportEntry(source, text,
                  {failing ? platform::kProgramFailingMessageId : platform::kProgramRecoveredMessageId, entry.Name,
                   entry.CommandLine});
}

void ForgetLoggedFailure(tRItem& entry) { entry.LoggedLaunchFailure.reset(); }

}  // namespace supervision
