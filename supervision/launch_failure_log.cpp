#include "launch_failure_log.h"

#include "platform/message_ids.h"

namespace supervision {
namespace {

// System texts end in a full stop and, on Windows, a line break.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::string LaunchFailureText(const tRItem& entry) {
  const LaunchResult& result = *entry.LastLaunch;
  const std::string why = Trimmed(result.osErrorText);
  return "The program of [" + entry.Name + "] could not be started: error " +
         std::to_string(result.osError) + (why.empty() ? "" : " (" + why + ")") + ". Command line: " +
         entry.CommandLine;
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
