// The summary line's sentences (check_texts.h).
#include "check_texts.h"

#include <algorithm>

namespace check {
namespace {

// Only a count of 1 takes the singular: "0 programs", "1 program", "2 programs".
std::string Counted(std::size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

// ---- The summary line ----

std::string CriticalSummary(Report::File file, const std::string& path) {
  // There is no default, so a compiler that checks switches can point out a new File value. Read
  // and NotOpened have no sentence here and get the bare path after the switch.
  switch (file) {
    case Report::File::Missing: return "CRITICAL - " + path + " does not exist: nothing is kept running";
    case Report::File::Untrusted: return "CRITICAL - " + path + " is untrusted: read as empty";
    case Report::File::Unreadable: return "CRITICAL - " + path + " cannot be read: read as empty";
    case Report::File::Read:
    case Report::File::NotOpened: break;
  }
  return "CRITICAL - " + path;
}

std::string NotOpenedSummary(const std::string& path) {
  return "UNKNOWN - cannot read " + path + ": run as root or an administrator";
}

std::string ServiceStoppedSummary() { return "CRITICAL - the service is not running"; }

std::string ServiceSilentSummary(std::int64_t seconds) {
  return "CRITICAL - the service is silent: its last check was " + std::to_string(seconds) + " s ago";
}

std::string LimitedWithoutStatusSummary() {
  return "UNKNOWN - other users' processes unseen and no status file: run as root";
}

std::string ProcessTableUnreadableSummary() { return "UNKNOWN - " + ProcessTableUnreadable(); }

std::string ConsoleUnreadableSummary(const std::string& why) {
  return "UNKNOWN - the console could not be asked: " + why;
}

namespace {

// A warning up to its first colon or full stop: what is wrong, without the
// fix.
std::string Gist(const std::string& warning) {
  // The mark counts only with a space after it, so the dot in "a.conf" does not cut. npos is the
  // largest value, so min picks whichever mark was found, or the earlier of two; with neither,
  // substr keeps the whole text. "a.conf is missing. Create it: now" becomes "a.conf is missing".
  const std::size_t end = std::min(warning.find(": "), warning.find(". "));
  std::string gist = warning.substr(0, end);
  // A full stop that ends the text has no space after it, so the search above did not find it.
  if (!gist.empty() && gist.back() == '.') gist.pop_back();
  return gist;
}

// `warnings` includes the one already shown: 3 gives " (and 2 more warnings)", 2 gives " (and 1
// more warning)". The test for more than 1 also keeps the unsigned subtraction from wrapping at 0.
std::string More(std::size_t warnings) {
  return warnings > 1 ? " (and " + Counted(warnings - 1, "more warning") + ")" : "";
}

}  // namespace

std::string WarningSummary(const std::string& firstWarning, std::size_t warnings) {
  return "WARNING - " + Gist(firstWarning) + More(warnings);
}

// `fromStatusFile` tells the reader that the running count is the service's word: "OK - 2
// programs, 1 running as the service says, console: " and then the console's description.
std::string OkSummary(std::size_t programs, std::size_t running, const platform::ConsoleDescription& console,
                      bool fromStatusFile) {
  return "OK - " + Counted(programs, "program") + ", " + std::to_string(running) + " running" +
         (fromStatusFile ? " as the service says" : "") + ", console: " + AtTheConsole(console);
}

std::string CandidateSummary(Report::File file, const std::string& path) {
  // A candidate that is missing or cannot be opened is UNKNOWN, whereas CriticalSummary calls a
  // missing file CRITICAL. Untrusted and Unreadable go on to the CRITICAL line below.
  switch (file) {
    case Report::File::Missing: return "UNKNOWN - candidate " + path + " does not exist";
    case Report::File::NotOpened: return "UNKNOWN - candidate " + path + " cannot be opened";
    case Report::File::Read:
    case Report::File::Untrusted:
    case Report::File::Unreadable: break;
  }
  return "CRITICAL - candidate " + path + ": the service cannot read it";
}

std::string CandidateWarningSummary(const std::string& path, const std::string& firstWarning, std::size_t warnings) {
  return "WARNING - candidate " + path + ": " + Gist(firstWarning) + More(warnings);
}

std::string CandidateOkSummary(const std::string& path, std::size_t programs) {
  return "OK - candidate " + path + ": " + Counted(programs, "program") + ", nothing to warn about";
}

}  // namespace check
