#include "launch_failure_log.h"

#include "platform/message_ids.h"
#include "texts/service_texts.h"

namespace supervision {

std::string LaunchFailureText(const tRItem& entry) {
  const LaunchResult& result = *entry.LastLaunch;
  return texts::LaunchFailed(entry.Name, result.osError, result.osErrorText, entry.CommandLine);
}

void LogLaunchFailure(tRItem& entry, platform::EventLog& log, const std::string& source) {
  if (!entry.LastLaunch) return;
  switch (entry.LastLaunch->outcome) {
    case LaunchOutcome::Created: entry.LoggedLaunchError.reset(); return;
    case LaunchOutcome::NoToken: return;
    case LaunchOutcome::NotCreated: break;
  }
  if (entry.LoggedLaunchError == entry.LastLaunch->osError) return;
  entry.LoggedLaunchError = entry.LastLaunch->osError;
  log.ReportEntry(source, LaunchFailureText(entry), {platform::kLaunchFailedMessageId, entry.Name, entry.CommandLine});
}

}  // namespace supervision
