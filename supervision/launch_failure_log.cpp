#include "launch_failure_log.h"

#include "platform/message_ids.h"
#include "texts/service_texts.h"

namespace supervision {
namespace {

std::optional<LaunchFailure> FailureOf(const LaunchResult& result) {
  switch (result.outcome) {
    case LaunchOutcome::NotCreated: return LaunchFailure{result.outcome, result.osError, platform::LaunchEnd::How::Unknown};
    case LaunchOutcome::EndedAtOnce: return LaunchFailure{result.outcome, result.end.code, result.end.how};
    case LaunchOutcome::Created:
    case LaunchOutcome::NoToken: break;
  }
  return std::nullopt;
}

}  // namespace

std::string LaunchFailureText(const tRItem& entry) {
  const LaunchResult& result = *entry.LastLaunch;
  if (result.outcome == LaunchOutcome::EndedAtOnce) {
    return texts::LaunchEndedAtOnce(entry.Name, result.end, entry.CommandLine);
  }
  return texts::LaunchFailed(entry.Name, result.osError, result.osErrorText, entry.CommandLine);
}

void LogLaunchFailure(tRItem& entry, platform::EventLog& log, const std::string& source) {
  if (!entry.LastLaunch) return;
  const std::optional<LaunchFailure> failure = FailureOf(*entry.LastLaunch);
  if (!failure || entry.LoggedLaunchFailure == failure) return;
  entry.LoggedLaunchFailure = failure;
  log.ReportEntry(source, LaunchFailureText(entry), {platform::kLaunchFailedMessageId, entry.Name, entry.CommandLine});
}

void ForgetLoggedFailure(tRItem& entry) { entry.LoggedLaunchFailure.reset(); }

}  // namespace supervision
