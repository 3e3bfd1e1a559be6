/*
 * Turns facts that the caller has already gathered into the English wording of a configuration
 * check: warnings with their remedies, table labels and values, summary lines and the usage text.
 * The functions here keep no state and read no files; they choose words by the values passed in
 * and join them. Some return whole sentences that stand alone, others lower-case fragments meant
 * to follow a label or another text, so a change of wording has to fit where the piece is used.
 * SectionName and ProcessText give entries and processes the same look wherever they are named.
 */
#include "check_texts.h"

#include "texts/service_texts.h"

namespace check {
namespace {

// Missing facts keep their place in the line: an unknown user shows as "?" and an absent session
// as "-". For pid 812 with neither, the result is "pid 812, user ?, session -, " and then the
// name. The name comes last, so blanks or commas in a path cannot be taken for another field.
std::string ProcessText(const SeenProcess& p) {
  const std::string user = p.owner.user.empty() ? "?" : p.owner.user;
  const std::string session = p.owner.session.empty() ? "-" : p.owner.session;
  return "pid " + std::to_string(p.pid) + ", user " + user + ", session " + session + ", " + p.name;
}

}  // namespace

// ---- Warnings and their fixes ----

std::string SectionName(const std::string& entry) { return "[" + entry + "]"; }

// For a section without the key at all; ExeNamesNoProgram covers a key that is there but whose
// value yields no program.
std::string NoExeKey(const std::string& entry) {
  return SectionName(entry) + " has no \"exe\": there is no program to start. Add an \"exe=\" line with the "
         "program's command line to " + SectionName(entry) + ", or remove the section.";
}

std::string ExeNamesNoProgram(const std::string& entry) {
  return "The \"exe\" of " + SectionName(entry) + " names no program. Write the program's command line after "
         "\"exe=\", or remove the section.";
}

// Shows the value before and after the reader's stripping, then a line that survives it: the
// reader takes off the added outer pair and leaves what was written.
std::string EnclosingQuotesDropped(const std::string& entry, const std::string& written, const std::string& read) {
  // The added pair uses the same quote character as the value. Written as "/opt/a/run" "x y", the
  // suggestion becomes exe=""/opt/a/run" "x y"". The value must not be empty, since front() needs
  // a first character.
  const char quote = written.front();
  return "The profile reader drops the enclosing quotes of the \"exe\" of " + SectionName(entry) +
         ", which changes the command line: written " + written + ", read " + read +
         ". Put one more pair of quotes around the whole value: exe=" + quote + written + quote;
}

std::string ProgramFileMissing(const std::string& entry, const std::string& path) {
  return "The program file of " + SectionName(entry) + " does not exist: " + path +
         ". Install the program there, or correct the \"exe\" of " + SectionName(entry) + ".";
}

// Differs from ProgramFileMissing in explaining how blanks were treated. The shortest prefix, such
// as /opt/my for /opt/my app/run, appears only as an example of what is not run.
std::string UnquotedProgramFileMissing(const std::string& entry, const std::string& path,
                                       const std::string& shortestPrefix) {
  return "The program file of " + SectionName(entry) + " does not exist: " + path +
         ". The path holds blanks and is not quoted, and no shorter path that ends before a blank is a file "
         "either: each launch names the whole path and fails as for a missing file; the service never runs a "
         "shorter one such as " + shortestPrefix + ". Quote the path.";
}

// The path goes into the text twice, the second time in quotes ready to copy. It must therefore
// come without arguments, or the quotes would enclose them as part of the path.
std::string UnquotedPathWithBlanks(const std::string& entry, const std::string& runs) {
  return "The program path of " + SectionName(entry) + " holds blanks and is not quoted: the service runs " +
         runs + ". Quote the path in the \"exe\" of " + SectionName(entry) +
         ", with the arguments after the closing quote: \"" + runs + "\"";
}

// The warning is worded for the later section and refers back to the earlier one, so the order of
// the first two arguments matters.
std::string SameProgramAsEarlier(const std::string& entry, const std::string& earlier, const std::string& program) {
  return SectionName(entry) + " names the same program as " + SectionName(earlier) + " (" + program +
         "): each keeps what the service started for it, but a process of that program the service did not "
         "start counts for both. Where one program should run once, remove one of the two sections.";
}

std::string NoProgramsListed() {
  return "The configuration lists no programs: the service keeps nothing running. Add a section with an "
         "\"exe=\" line for each program to keep running.";
}

// The flag picks the reason and the minimum is used in the advice either way. With "3" written and
// a minimum of 10, the text says "is 3, below 10 seconds"; with "abc" and the flag false, "is abc,
// not a whole number of seconds".
std::string HangSecondsOff(const std::string& entry, const std::string& written, bool belowMinimum,
                           std::uint32_t minimum) {
  return "The \"HangSeconds\" of " + SectionName(entry) + " is " + written + ", " +
         (belowMinimum ? "below " + std::to_string(minimum) + " seconds" : std::string("not a whole number of seconds")) +
         ": a program of " + SectionName(entry) + " that stops responding is never ended. Write a whole number of at "
         "least " + std::to_string(minimum) + ", or 0 to turn it off.";
}

// ---- The service's view, from its status file ----

std::string StatusFileUnreadable(const std::string& statusFile) {
  return "The service's status file " + statusFile + " cannot be read.";
}

std::string ServiceNotRunning(std::size_t programs) {
  return "The service is not running, but its configuration lists " + std::to_string(programs) +
         " program(s) to keep running.";
}

// The number is the total since the service started, not the three short launches that the
// sentence speaks of.
std::string KeepsFailing(const std::string& entry, std::int64_t launches) {
  return SectionName(entry) + " keeps failing: its last three launches each ended within a minute of starting (" +
         std::to_string(launches) + " launches since the service started).";
}

// A fragment without capital or full stop, to follow other text; StatusFileUnreadable is the full
// sentence for the same condition.
std::string ServiceStatusUnreadable(const std::string& statusFile) {
  return "its status file " + statusFile + " cannot be read";
}

std::string ServiceStopped(const std::string& statusFile) { return "not running (status file " + statusFile + ")"; }

std::string ServiceRunning(std::uint32_t pid, std::int64_t startedAt) {
  return "running, pid " + std::to_string(pid) + ", since " + UtcText(startedAt);
}

// The states and results are the status file's words for them.
std::string ServiceSees(const EntryView& e) {
  if (e.state == "running") {
    // The pid belongs to the first branch only, as + binds tighter than the conditional. A pid of
    // 0 means none is known, and the brackets are then left out.
    return e.runningBy == "launch"
               ? "running, its own launch" + (e.pid ? " (pid " + std::to_string(e.pid) + ")" : std::string())
               : "running, by another process";
  }
  if (e.state == "missing") return "missing on " + std::to_string(e.missedChecks) + " checks in a row";
  if (e.state == "waiting") return "due for a launch, waiting for a console user";
  // Also catches an empty state or a word not tested above, so an unfamiliar status file reads as
  // not checked rather than as running or missing.
  return "not checked yet";
}

std::string Launches(std::int64_t launches, bool failing) {
  return std::to_string(launches) + (failing ? ", failing: the last three each ended within a minute" : "");
}

// An empty result means there was no launch to report, and the time is then not looked at.
// Otherwise the time comes first, followed by the outcome in words.
std::string LastLaunch(const EntryView& e) {
  if (e.lastResult.empty()) return "none";
  std::string text = UtcText(e.lastAt) + ", ";
  if (e.lastResult == "created") return text + "created";
  if (e.lastResult == "not-created") return text + "not created: " + e.lastErrorText;
  if (e.lastResult == "nobody-at-console") return text + "nobody at the console";
  if (e.lastResult == "ended-at-once") return text + "ended before a check saw it running: " + texts::HowLaunchEnded(e.lastEnd);
  // A result word not known here is shown as it stands, so it is not lost from the report.
  return text + e.lastResult;
}

// ---- The table ----

const char* LabelText(Label label) {
  // There is no default case, so compilers that warn about unhandled enumerators can point out a
  // new label without a text. The empty string after the switch serves only values that match no
  // case.
  switch (label) {
    case Label::File: return "file";
    case Label::Why: return "why";
    case Label::StartDelay: return "start delay";
    case Label::Relative: return "relative";
    case Label::Console: return "console";
    case Label::Processes: return "processes";
    case Label::Service: return "service";
    case Label::Exe: return "exe";
    case Label::Written: return "written";
    case Label::Program: return "program";
    case Label::Recognised: return "recognised";
    case Label::StartsIn: return "starts in";
    case Label::Running: return "running";
    case Label::NotCounted: return "not counted";
    case Label::ServiceSees: return "service sees";
    case Label::Launches: return "launches";
    case Label::LastLaunch: return "last launch";
    case Label::MissingSince: return "missing since";
    case Label::Candidate: return "candidate";
    case Label::LastCheck: return "last check";
    case Label::HangSeconds: return "hang seconds";
  }
  return "";
}

const char* ConfigurationHeading() { return "Configuration"; }
const char* WarningsHeading() { return "Warnings"; }

// The candidate flag changes only two answers. A candidate that was read is not called trusted,
// because its folder and owner are not judged, and one that cannot be opened gets no advice about
// running as root.
std::string FileState(Report::File file, bool candidate) {
  switch (file) {
    case Report::File::Read: return candidate ? "read as the service reads it" : "read and trusted";
    case Report::File::NotOpened:
      return candidate ? "cannot be opened" : "this user may not read it: run the check as root or an administrator";
    case Report::File::Missing: return "does not exist: the service keeps nothing running";
    case Report::File::Untrusted: return "untrusted: the service reads it as empty";
    case Report::File::Unreadable: return "unreadable: the service reads it as empty";
  }
  return "";
}

// Calculates nothing: the seconds, ticks and first check are printed as given, so they have to
// agree before the call. The written text stands beside the value read from it, which shows up a
// misreading: "abc" with 0 seconds gives "StartDelay=abc, read as 0 s". A key present but empty
// still counts as written, unlike one that is not set.
std::string StartDelay(const std::optional<std::string>& written, std::int32_t seconds, std::uint16_t ticks,
                       std::uint32_t tickSeconds, std::uint32_t firstCheckSeconds) {
  const std::string read = written ? "StartDelay=" + *written + ", read as " : std::string("StartDelay not set: ");
  return read + std::to_string(seconds) + " s: " + std::to_string(ticks) + " ticks of " +
         std::to_string(tickSeconds) + " s, the first check " + std::to_string(firstCheckSeconds) +
         " s after the service starts";
}

std::string ServiceFolder(const std::string& folder) {
  return folder.empty() ? "the service's current folder" : "the service's current folder (" + folder + ")";
}

std::string RelativePrograms(const std::string& folder) {
  return "programs without a full path are found as the service finds them, from " + ServiceFolder(folder);
}

// A user who counts is named with the session details, for example "kiosk (session 2, type x11,
// class user)". The other two answers leave the details out and use whyNobody, which holds the
// reason both when the console could not be asked and when it was asked but nobody counts.
std::string AtTheConsole(const platform::ConsoleDescription& c) {
  std::string details;
  if (!c.session.empty()) details += "session " + c.session;
  if (!c.sessionType.empty()) details += ", type " + c.sessionType;
  if (!c.sessionClass.empty()) details += ", class " + c.sessionClass;
  if (c.counts) return c.user + (details.empty() ? "" : " (" + details + ")");
  if (c.unreadable) return "could not be asked: " + c.whyNobody;
  return "nobody counts: " + c.whyNobody;
}

std::string ProcessTableUnreadable() { return "the process table could not be read"; }

// Without a status file there is no second source for whether a program runs, so the text says it
// is unknown instead of implying that the programs are stopped.
std::string LimitedView(bool hasStatus) {
  return std::string("this user cannot see other users' processes: ") +
         (hasStatus ? "whether each program runs is the service's word, from its status file"
                    : "whether each program runs is not known (the service has written no status file)");
}

const char* CandidateHeading() { return "Candidate configuration"; }

std::string CandidateLeavesOut() {
  return "read before it is installed: its folder and owner are not judged, and nothing of this machine's "
         "processes, console or service is shown";
}

// The comparison is strict: an age equal to the limit is not yet called silent, one second more
// is.
std::string LastCheck(std::int64_t seconds) {
  return std::to_string(seconds) + " s since the service's last check" +
         (seconds > kSilentAfterSeconds ? ": the service is silent" : "");
}

std::string NoExeValue() { return "(no \"exe\")"; }

namespace {

// Each text is a fragment that HowJudged puts after "cannot be judged here: ". None, or a value
// without a case, ends in the general sentence at the bottom.
std::string WhyNoWindowTest(platform::WhyNoWindowTest why) {
  switch (why) {
    case platform::WhyNoWindowTest::NoAgent: return "the agent that tests them is not installed beside the service";
    case platform::WhyNoWindowTest::NoX11Library: return "the X client library (libxcb) cannot be loaded";
    case platform::WhyNoWindowTest::Wayland:
      return "the console session is Wayland, where only the compositor may ping a window";
    case platform::WhyNoWindowTest::NoGraphicalSession: return "the console session has no display";
    case platform::WhyNoWindowTest::NobodyAtConsole: return "nobody is at the console";
    case platform::WhyNoWindowTest::None: break;
  }
  return "this system offers no window test";
}

// An empty windows text stands for having no window test, and only then is the reason looked at.
// Four outcomes follow: windows and watchdog, windows alone, watchdog with the reason why windows
// cannot be judged, or the reason alone.
std::string HowJudged(const platform::WindowTesting& testing) {
  std::string windows;
  switch (testing.test) {
    case platform::WindowTest::HungAppWindow:
      windows = "its windows, by the system's not-responding test, in the console session";
      break;
    case platform::WindowTest::NetWmPing: windows = "its X11 windows that answer _NET_WM_PING pings"; break;
    case platform::WindowTest::None: break;
  }
  const std::string watchdog = "its watchdog pings, when it sends them (sd_notify WATCHDOG=1)";
  // The conditional sits in brackets because + binds tighter; without them the whole joined text
  // would become part of the condition.
  if (!windows.empty()) return "judged by " + windows + (testing.watchdog ? "; and by " + watchdog : std::string());
  const std::string noWindows = "its windows cannot be judged here: " + WhyNoWindowTest(testing.why);
  if (testing.watchdog) return "judged by " + watchdog + "; " + noWindows;
  return "cannot be judged here: " + WhyNoWindowTest(testing.why);
}

}  // namespace

std::string HangDetection(const std::optional<std::string>& written, std::uint32_t seconds,
                          const std::optional<platform::WindowTesting>& testing) {
  // Zero seconds means off, whatever was written. Showing the written value lets the reader tell a
  // setting that came out as 0 from one that is not set: "3" taken as 0 gives "off (written 3)",
  // while an absent or empty value gives just "off".
  if (seconds == 0) return written && !written->empty() ? "off (written " + *written + ")" : "off";
  std::string text = "ended after " + std::to_string(seconds) + " seconds without a response";
  // Without testing facts the sentence ends after the time limit and makes no claim about how a
  // response is judged.
  if (testing) text += ", " + HowJudged(*testing);
  return text;
}
std::string DoesNotExistMark() { return " (does not exist)"; }

// Joins up to two ways of recognising a process. With the name "run" and the file /opt/a/run it
// gives "any process named run, or a process running /opt/a/run; or while what the service started
// for it runs". The match name is ignored unless byFileName is set.
std::string Recognised(bool byFileName, const std::string& matchName, const std::string& programFile) {
  std::string how;
  if (byFileName) how = "any process named " + matchName;
  // The conditional yields a plain character pointer, so the text after it is made a std::string:
  // two pointers cannot be joined with +.
  if (!programFile.empty()) how += (how.empty() ? "" : ", or ") + std::string("a process running ") + programFile;
  // With neither a name nor a file there is nothing to match, so the closing clause about started
  // programs is left out too.
  if (how.empty()) return "no program: never";
  return how + "; or while what the service started for it runs";
}

std::string NotRunning() { return "no"; }
std::string StartedStillRuns() { return "yes: what the service started for it still runs"; }

// Names its source, because this answer repeats the status file's word and not something seen in
// the process table.
std::string RunningPerService(bool running) {
  return std::string(running ? "yes" : "no") + ", as the service's status file says";
}
std::string Yes() { return "yes"; }

// The opening is passed in, so the same process details can follow different forms of yes.
std::string ProcessRuns(const std::string& yes, const SeenProcess& process) {
  return yes + ": " + ProcessText(process);
}

// The holding entry's name is put in brackets unchecked, so this is for processes that a launch
// holds; an empty name would read "[]".
std::string NotCountedProcess(const SeenProcess& process) {
  return ProcessText(process) + ": started by the service for " + SectionName(process.heldBy);
}

// ---- The program ----

std::string Usage(const std::string& programName) {
  // The second line is indented by seven blanks, the width of "Usage: ", so both forms line up.
  // The exit codes and the order of the summary line described here are a contract with scripts
  // and monitoring, and have to change together with the code that produces them.
  return "Usage: " + programName + " [--json] [--config FILE]\n"
         "       " + programName + " --version | --help\n"
         "Shows what the service makes of its configuration now: whether it trusts the file,\n"
         "the start delay, each program, whether it runs, who is at the console, and warnings.\n"
         "Changes nothing and starts nothing.\n"
         "Relative programs and bare names are found from the service's current folder, as the\n"
         "service finds them. The first line sums up as a monitoring plugin does: the state,\n"
         "the reason, then \" | \" and performance data (programs, running, missing, failing,\n"
         "and seconds since the service's last check).\n"
         "Run it as root or an administrator: another user cannot see other users' processes,\n"
         "so the check then takes whether each program runs from the service's status file.\n"
         "Exit status: 0 OK; 1 WARNING; 2 CRITICAL, the configuration is missing, untrusted or\n"
         "unreadable, or the service is not running or silent; 3 UNKNOWN, the check could not\n"
         "be made (this user may not read the configuration, the process table or the console\n"
         "could not be read, a wrong switch, or this help).\n"
         "--config FILE judges FILE, a configuration not yet installed, with the service's\n"
         "reader and rules (its folder and owner are not judged, and no process is looked at):\n"
         "0 the service would read it with nothing to warn about, 1 warnings, 2 the service\n"
         "could not read it, 3 it could not be checked (missing, or cannot be opened).\n";
}

std::string VersionLine(const std::string& programName, const std::string& version) {
  return programName + " " + version;
}

std::string ConfigWithoutFile() { return "UNKNOWN - --config needs the path of a file after it"; }

// Summaries open with the state word, as the usage text promises for the first line; the matching
// Error function opens with the program's name instead and carries no state.
std::string UnknownSwitchSummary(const std::string& argument) {
  return "UNKNOWN - unknown switch \"" + argument + "\"";
}

std::string UnknownSwitchError(const std::string& programName, const std::string& argument) {
  return programName + ": unknown switch \"" + argument + "\"";
}

// The same reason goes into this summary and into NotCheckedError, so it should be a fragment that
// reads well after a colon.
std::string NotCheckedSummary(const std::string& what) {
  return "UNKNOWN - the configuration could not be checked: " + what;
}

std::string NotCheckedError(const std::string& programName, const std::string& what) {
  return programName + ": the configuration could not be checked: " + what;
}

// Relative programs are looked up from this folder, so when it cannot be entered the result is
// UNKNOWN rather than a verdict on the programs.
std::string FolderNotEnteredSummary(const std::string& folder) {
  return "UNKNOWN - the service's current folder \"" + folder + "\" cannot be entered";
}

}  // namespace check
