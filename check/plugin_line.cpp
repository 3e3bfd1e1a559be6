// The first line of the text, written as monitoring plugins write theirs.
#include <algorithm>
#include <string>

#include "check_texts.h"
#include "render.h"

namespace check {
namespace {

// One line that a monitoring server passes on as it is: control characters
// become blanks, ';' (which some servers turn into ':') a comma, and '|'
// (which starts the performance data) a slash.
std::string PluginText(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    if (c == ';') c = ',';
    if (c == '|') c = '/';
  }
  return text;
}

// At most kSummaryReasonBytes bytes, cut before a whole UTF-8 character and
// marked with "...".
std::string Short(std::string text) {
  if (text.size() <= kSummaryReasonBytes) return text;
  std::size_t end = kSummaryReasonBytes - 3;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text + "...";
}

std::string InstalledSummary(const Report& r, std::size_t running) {
  switch (r.Status()) {
    case kUntrustedOrUnreadable:
      if (r.file != Report::File::Read) return CriticalSummary(r.file, r.configurationPath);
      if (r.ServiceStopped()) return ServiceStoppedSummary();
      return ServiceSilentSummary(r.SecondsSinceLastCheck().value_or(0));
    case kCheckNotMade:
      if (r.file == Report::File::NotOpened) return NotOpenedSummary(r.configurationPath);
      if (r.processesUnreadable) return ProcessTableUnreadableSummary();
      if (r.console.unreadable) return ConsoleUnreadableSummary(r.console.whyNobody);
      return LimitedWithoutStatusSummary();
    case kWarnings: return WarningSummary(r.warnings.front().text, r.warnings.size());
    case kNothingToReport: break;
  }
  return OkSummary(r.entries.size(), running, r.console, r.limitedView);
}

std::string CandidateLine(const Report& r) {
  switch (r.Status()) {
    case kWarnings: return CandidateWarningSummary(r.configurationPath, r.warnings.front().text, r.warnings.size());
    case kNothingToReport: return CandidateOkSummary(r.configurationPath, r.entries.size());
    case kUntrustedOrUnreadable:
    case kCheckNotMade: break;
  }
  return CandidateSummary(r.file, r.configurationPath);
}

std::size_t RunningCount(const Report& r) {
  return static_cast<std::size_t>(
      std::count_if(r.entries.begin(), r.entries.end(), [](const EntryReport& e) { return e.Running(); }));
}

std::string Datum(const char* label, std::size_t value) {
  return std::string(label) + "=" + std::to_string(value) + ";;;0";
}

}  // namespace

std::string PerformanceData(const Report& r) {
  const std::size_t programs = r.entries.size();
  if (r.candidate) return Datum("programs", programs) + " " + Datum("warnings", r.warnings.size());
  const std::size_t running = RunningCount(r);
  std::size_t failing = 0;
  if (r.service) {
    failing = static_cast<std::size_t>(std::count_if(r.service->entries.begin(), r.service->entries.end(),
                                                     [](const EntryView& e) { return e.failing; }));
  }
  std::string data = Datum("programs", programs) + " " + Datum("running", running) + " " +
                     Datum("missing", programs - running) + " " + Datum("failing", failing);
  if (const auto since = r.SecondsSinceLastCheck()) {
    data += " last_check=" + std::to_string(*since) + "s;;" + std::to_string(kSilentAfterSeconds) + ";0";
  }
  return data;
}

// A check not made has no figures worth graphing: zeros would read as
// "nothing runs".
std::string SummaryLine(const Report& r) {
  const std::string line = Short(PluginText(r.candidate ? CandidateLine(r) : InstalledSummary(r, RunningCount(r))));
  if (r.Status() == kCheckNotMade) return line;
  return line + " | " + PerformanceData(r);
}

}  // namespace check
