// Every sentence the operator's check writes, each once, built from facts and
// compared with the literal text an operator reads (and monitoring and the
// end-to-end scenarios match).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "check/check_texts.h"
#include "text_case.h"

namespace {

// Builds an entry as the service view would hold it, with just the fields that the sentences about
// one entry depend on. The state, who runs it and the pid steer ServiceSees; the last result and
// its error text steer LastLaunch. The two defaults stand for an entry without any launch, so rows
// that test ServiceSees can leave them out.
check::EntryView Seen(const char* state, const char* runningBy, std::uint32_t pid, const char* lastResult = "",
                      const char* lastErrorText = "") {
  check::EntryView e;
  e.state = state;
  e.runningBy = runningBy;
  e.pid = pid;
  // The same for each entry, but it shows only in the sentence for the "missing" state, "missing
  // on 3 checks in a row". Changing it breaks that row.
  e.missedChecks = 3;
  e.lastResult = lastResult;
  // Set even where no launch result is given. The "NoLastLaunch" row therefore shows that an empty
  // result alone leads to "none", whatever the time says. With a result, this time reads
  // 2023-11-14 22:13:20 UTC.
  e.lastAt = 1'700'000'000;
  e.lastErrorText = lastErrorText;
  return e;
}

// These descriptions are filled by position, so a new or moved field in the struct shifts the
// values. The order is: whether a user counts, user, session, type, class, the reason why nobody
// counts, and whether asking failed. Here type and class are empty, and the text leaves them out:
// "alice (session 1)".
const platform::ConsoleDescription kAlice{true, "alice", "1", "", "", "", false};
// The one description with type and class filled, so that both appear inside the brackets after
// the session. The session is text, not a number: "c1".
const platform::ConsoleDescription kGreeter{true, "kiosk", "c1", "x11", "user", "", false};
// Without a session the brackets must vanish altogether, leaving plain "alice".
const platform::ConsoleDescription kNoSession{true, "alice", "", "", "", "", false};
// Asking worked and the answer was nobody: the last flag is false, so the reason is shown after
// "nobody counts: ".
const platform::ConsoleDescription kNobody{false, "", "1", "", "", "nobody is logged on in console session 1 (error 1008)",
                                           false};
// Differs from the case above in its last flag as well as its reason. That flag changes the
// lead-in to "could not be asked: ", which keeps a failed question apart from an empty console.
const platform::ConsoleDescription kUnasked{false, "", "1", "", "",
                                            "console session 1 could not be asked who is there (error 1314)", true};

// Pid, program file, then user and session as a nested pair, then the entry the service started it
// for. The last is empty here, as for a process that no entry claims.
const check::SeenProcess kAlicesPanel{42, "C:\\Apps\\panel.exe", {"KIOSK\\alice", "1"}, ""};
// The empty pair makes the text fall back to "user ?" and "session -". The "Two" at the end shows
// in NotCountedProcess, while ProcessRuns prints the same process without it.
const check::SeenProcess kHeldByTwo{42, "C:\\Apps\\view.exe", {}, "Two"};

// Each row holds a name, the text the program builds and the text expected. The builders run while
// the rows are being made, before the first test body, so a builder that throws or crashes takes
// down more than its own case.
std::vector<TextCase> WarningsCases() {
  // The quote rows follow one value through the reader. Written as "C:\a b\x.exe" "y z", it loses
  // its first and last character and is read as C:\a b\x.exe" "y z. The advice wraps the whole
  // written value in one more pair, so that dropping the outer pair gives back what was meant. The
  // added quotes are of the kind already used, as the single-quote row shows. In the row for an
  // unquoted missing file, the last argument is just the example of a shorter path that is not
  // run.
  return {
      {"NoExeKey", check::NoExeKey("Empty"),
       "[Empty] has no \"exe\": there is no program to start. Add an \"exe=\" line with the program's command line "
       "to [Empty], or remove the section."},
      {"ExeNamesNoProgram", check::ExeNamesNoProgram("Blank"),
       "The \"exe\" of [Blank] names no program. Write the program's command line after \"exe=\", or remove the "
       "section."},
      {"EnclosingQuotesDropped",
       check::EnclosingQuotesDropped("Viewer", "\"C:\\a b\\x.exe\" \"y z\"", "C:\\a b\\x.exe\" \"y z"),
       "The profile reader drops the enclosing quotes of the \"exe\" of [Viewer], which changes the command line: "
       "written \"C:\\a b\\x.exe\" \"y z\", read C:\\a b\\x.exe\" \"y z. Put one more pair of quotes around the "
       "whole value: exe=\"\"C:\\a b\\x.exe\" \"y z\"\""},
      {"EnclosingSingleQuotesDropped", check::EnclosingQuotesDropped("Viewer", "'/opt/a b/x' 'y'", "/opt/a b/x' 'y"),
       "The profile reader drops the enclosing quotes of the \"exe\" of [Viewer], which changes the command line: "
       "written '/opt/a b/x' 'y', read /opt/a b/x' 'y. Put one more pair of quotes around the whole value: "
       "exe=''/opt/a b/x' 'y''"},
      {"ProgramFileMissing", check::ProgramFileMissing("Gone", "C:\\Apps\\gone.exe"),
       "The program file of [Gone] does not exist: C:\\Apps\\gone.exe. Install the program there, or correct the "
       "\"exe\" of [Gone]."},
      {"UnquotedProgramFileMissing",
       check::UnquotedProgramFileMissing("App", "C:\\Program Files\\App\\app.exe", "C:\\Program.exe"),
       "The program file of [App] does not exist: C:\\Program Files\\App\\app.exe. The path holds blanks and is "
       "not quoted, and no shorter path that ends before a blank is a file either: each launch names the whole "
       "path and fails as for a missing file; the service never runs a shorter one such as C:\\Program.exe. "
       "Quote the path."},
      {"UnquotedPathWithBlanks", check::UnquotedPathWithBlanks("App", "C:\\Program Files\\App\\app.exe"),
       "The program path of [App] holds blanks and is not quoted: the service runs C:\\Program Files\\App\\app.exe. "
       "Quote the path in the \"exe\" of [App], with the arguments after the closing quote: "
       "\"C:\\Program Files\\App\\app.exe\""},
      {"SameProgramAsEarlier", check::SameProgramAsEarlier("B", "A", "C:\\Apps\\panel.exe"),
       "[B] names the same program as [A] (C:\\Apps\\panel.exe): each keeps what the service started for it, but "
       "a process of that program the service did not start counts for both. Where one program should run once, "
       "remove one of the two sections."},
      {"NoProgramsListed", check::NoProgramsListed(),
       "The configuration lists no programs: the service keeps nothing running. Add a section with an \"exe=\" "
       "line for each program to keep running."},
  };
}

std::vector<TextCase> ServiceViewCases() {
  // Full sentences with a capital and a full stop are warnings; the lower-case fragments are
  // values for a table. For a running entry, "launch" with pid 500 adds "(pid 500)", and pid 0
  // drops the brackets, since 0 means no pid is known. For the last launch, "created",
  // "not-created", "nobody-at-console" and "ended-at-once" have wording of their own. A result
  // outside these, such as "refused", is printed as it stands, so an unfamiliar word in the status
  // file still reaches the operator.
  return {
      {"StatusFileUnreadable", check::StatusFileUnreadable("/run/vessik/status.json"),
       "The service's status file /run/vessik/status.json cannot be read."},
      {"ServiceNotRunning", check::ServiceNotRunning(2),
       "The service is not running, but its configuration lists 2 program(s) to keep running."},
      {"KeepsFailing", check::KeepsFailing("crash", 3),
       "[crash] keeps failing: its last three launches each ended within a minute of starting (3 launches since "
       "the service started)."},
      {"ServiceStatusUnreadable", check::ServiceStatusUnreadable("s.json"), "its status file s.json cannot be read"},
      {"ServiceStopped", check::ServiceStopped("s.json"), "not running (status file s.json)"},
      {"ServiceRunning", check::ServiceRunning(77, 1'700'000'000), "running, pid 77, since 2023-11-14 22:13:20 UTC"},
      {"SeesItsOwnLaunch", check::ServiceSees(Seen("running", "launch", 500)), "running, its own launch (pid 500)"},
      {"SeesItsOwnLaunchNoPid", check::ServiceSees(Seen("running", "launch", 0)), "running, its own launch"},
      {"SeesAnotherProcess", check::ServiceSees(Seen("running", "other", 0)), "running, by another process"},
      {"SeesMissing", check::ServiceSees(Seen("missing", "", 0)), "missing on 3 checks in a row"},
      {"SeesWaiting", check::ServiceSees(Seen("waiting", "", 0)), "due for a launch, waiting for a console user"},
      {"SeesUnchecked", check::ServiceSees(Seen("unchecked", "", 0)), "not checked yet"},
      {"Launches", check::Launches(1, false), "1"},
      {"LaunchesFailing", check::Launches(3, true), "3, failing: the last three each ended within a minute"},
      {"NoLastLaunch", check::LastLaunch(Seen("unchecked", "", 0)), "none"},
      {"LastLaunchCreated", check::LastLaunch(Seen("running", "launch", 5, "created")),
       "2023-11-14 22:13:20 UTC, created"},
      {"LastLaunchNotCreated",
       check::LastLaunch(Seen("missing", "", 0, "not-created", "The system cannot find the file specified.")),
       "2023-11-14 22:13:20 UTC, not created: The system cannot find the file specified."},
      {"LastLaunchNobodyAtConsole", check::LastLaunch(Seen("waiting", "", 0, "nobody-at-console")),
       "2023-11-14 22:13:20 UTC, nobody at the console"},
      {"LastLaunchEndedAtOnce",
       check::LastLaunch([] {
         // Seen takes no argument for how a launch ended, so a lambda called on the spot builds
         // the entry, sets that field and hands back the copy. This keeps the row a single
         // expression inside the list.
         check::EntryView e = Seen("missing", "", 0, "ended-at-once");
         // Read as: ended by signal 11, with 2 processes left behind. Both numbers must turn up in
         // the text.
         e.lastEnd = {platform::LaunchEnd::How::Signalled, 11, 2};
         return e;
       }()),
       "2023-11-14 22:13:20 UTC, ended before a check saw it running: signal 11, leaving 2 processes, which do not "
       "count"},
      {"LastLaunchOtherResult", check::LastLaunch(Seen("missing", "", 0, "refused")),
       "2023-11-14 22:13:20 UTC, refused"},
  };
}

std::vector<TextCase> TableCases() {
  using check::Label;
  using check::LabelText;
  // FileState's flag tells a candidate file from the service's own: for its own missing file the
  // text adds what the service then does. StartDelay is handed all its numbers, so its rows fix
  // the wording, not the arithmetic; 0x14 is 20. LastCheck calls 400 s silent but not 12 s, and
  // the exact limit between them is not pinned here. Recognised names the process only if its flag
  // is true and the file only if a path is given; with neither the answer is "never", even though
  // the other rows end with the service's own launches.
  return {
      {"ConfigurationHeading", check::ConfigurationHeading(), "Configuration"},
      {"WarningsHeading", check::WarningsHeading(), "Warnings"},
      {"LabelFile", LabelText(Label::File), "file"},
      {"LabelWhy", LabelText(Label::Why), "why"},
      {"LabelStartDelay", LabelText(Label::StartDelay), "start delay"},
      {"LabelRelative", LabelText(Label::Relative), "relative"},
      {"LabelConsole", LabelText(Label::Console), "console"},
      {"LabelProcesses", LabelText(Label::Processes), "processes"},
      {"LabelService", LabelText(Label::Service), "service"},
      {"LabelExe", LabelText(Label::Exe), "exe"},
      {"LabelWritten", LabelText(Label::Written), "written"},
      {"LabelProgram", LabelText(Label::Program), "program"},
      {"LabelRecognised", LabelText(Label::Recognised), "recognised"},
      {"LabelStartsIn", LabelText(Label::StartsIn), "starts in"},
      {"LabelRunning", LabelText(Label::Running), "running"},
      {"LabelNotCounted", LabelText(Label::NotCounted), "not counted"},
      {"LabelServiceSees", LabelText(Label::ServiceSees), "service sees"},
      {"LabelLaunches", LabelText(Label::Launches), "launches"},
      {"LabelLastLaunch", LabelText(Label::LastLaunch), "last launch"},
      {"LabelMissingSince", LabelText(Label::MissingSince), "missing since"},
      {"LabelCandidate", LabelText(Label::Candidate), "candidate"},
      {"LabelLastCheck", LabelText(Label::LastCheck), "last check"},
      {"LastCheck", check::LastCheck(12), "12 s since the service's last check"},
      {"LastCheckSilent", check::LastCheck(400), "400 s since the service's last check: the service is silent"},
      {"RunningPerService", check::RunningPerService(true), "yes, as the service's status file says"},
      {"LimitedViewNoStatus", check::LimitedView(false),
       "this user cannot see other users' processes: whether each program runs is not known (the service has "
       "written no status file)"},
      {"FileRead", check::FileState(check::Report::File::Read, false), "read and trusted"},
      {"FileReadCandidate", check::FileState(check::Report::File::Read, true), "read as the service reads it"},
      {"FileNotOpened", check::FileState(check::Report::File::NotOpened, false),
       "this user may not read it: run the check as root or an administrator"},
      {"FileNotOpenedCandidate", check::FileState(check::Report::File::NotOpened, true), "cannot be opened"},
      {"FileMissing", check::FileState(check::Report::File::Missing, false),
       "does not exist: the service keeps nothing running"},
      {"FileUntrusted", check::FileState(check::Report::File::Untrusted, false), "untrusted: the service reads it as empty"},
      {"FileUnreadable", check::FileState(check::Report::File::Unreadable, false),
       "unreadable: the service reads it as empty"},
      {"StartDelayWritten", check::StartDelay("0x14", 20, 5, 5, 30),
       "StartDelay=0x14, read as 20 s: 5 ticks of 5 s, the first check 30 s after the service starts"},
      {"StartDelayNotSet", check::StartDelay(std::nullopt, 60, 15, 5, 80),
       "StartDelay not set: 60 s: 15 ticks of 5 s, the first check 80 s after the service starts"},
      {"ServiceFolderUnknown", check::ServiceFolder(""), "the service's current folder"},
      {"ServiceFolderNamed", check::ServiceFolder("C:\\Windows\\system32"),
       "the service's current folder (C:\\Windows\\system32)"},
      {"RelativePrograms", check::RelativePrograms("/"),
       "programs without a full path are found as the service finds them, from the service's current folder (/)"},
      {"ConsoleUser", check::AtTheConsole(kAlice), "alice (session 1)"},
      {"ConsoleUserAllDetails", check::AtTheConsole(kGreeter), "kiosk (session c1, type x11, class user)"},
      {"ConsoleUserNoSession", check::AtTheConsole(kNoSession), "alice"},
      {"ConsoleNobody", check::AtTheConsole(kNobody),
       "nobody counts: nobody is logged on in console session 1 (error 1008)"},
      {"ConsoleUnasked", check::AtTheConsole(kUnasked),
       "could not be asked: console session 1 could not be asked who is there (error 1314)"},
      {"ProcessTableUnreadable", check::ProcessTableUnreadable(), "the process table could not be read"},
      {"NoExeValue", check::NoExeValue(), "(no \"exe\")"},
      {"DoesNotExistMark", check::DoesNotExistMark(), " (does not exist)"},
      {"RecognisedByFile", check::Recognised(false, "panel.exe", "C:\\Apps\\panel.exe"),
       "a process running C:\\Apps\\panel.exe; or while what the service started for it runs"},
      {"RecognisedByName", check::Recognised(true, "notepad.exe", ""),
       "any process named notepad.exe; or while what the service started for it runs"},
      {"RecognisedByBoth", check::Recognised(true, "xclock", "/usr/bin/xclock"),
       "any process named xclock, or a process running /usr/bin/xclock; or while what the service started for it "
       "runs"},
      {"RecognisedNever", check::Recognised(false, "", ""), "no program: never"},
      {"NotRunning", check::NotRunning(), "no"},
      {"StartedStillRuns", check::StartedStillRuns(), "yes: what the service started for it still runs"},
      {"Yes", check::Yes(), "yes"},
      {"ProcessRuns", check::ProcessRuns("yes", kAlicesPanel),
       "yes: pid 42, user KIOSK\\alice, session 1, C:\\Apps\\panel.exe"},
      // The renderer marks "yes" with a colour; the rest of the row is as is.
      {"ProcessRunsMarked", check::ProcessRuns("\x1b[32myes\x1b[0m", kHeldByTwo),
       "\x1b[32myes\x1b[0m: pid 42, user ?, session -, C:\\Apps\\view.exe"},
      {"NotCountedProcess", check::NotCountedProcess(kHeldByTwo),
       "pid 42, user ?, session -, C:\\Apps\\view.exe: started by the service for [Two]"},
  };
}

std::vector<TextCase> SummaryCases() {
  // Each status line opens with OK, WARNING, CRITICAL or UNKNOWN, the words monitoring reads. A
  // missing file is CRITICAL for the service but UNKNOWN for a candidate, which the service does
  // not depend on yet. The count given to the warning summaries includes the warning shown, so 3
  // reads "and 2 more warnings" and 1 adds nothing. For a candidate, the cut at the first colon or
  // full stop applies to the warning alone, as the path in front holds a full stop too. UsageHead
  // compares just the part before "Shows"; without that word, substr would return the whole text.
  return {
      {"CriticalMissing", check::CriticalSummary(check::Report::File::Missing, "c:\\Vessik\\Vessik.ini"),
       "CRITICAL - c:\\Vessik\\Vessik.ini does not exist: nothing is kept running"},
      {"CriticalUntrusted", check::CriticalSummary(check::Report::File::Untrusted, "c:\\Vessik\\Vessik.ini"),
       "CRITICAL - c:\\Vessik\\Vessik.ini is untrusted: read as empty"},
      {"CriticalUnreadable", check::CriticalSummary(check::Report::File::Unreadable, "/etc/vessik/Vessik.ini"),
       "CRITICAL - /etc/vessik/Vessik.ini cannot be read: read as empty"},
      {"NotOpenedSummary", check::NotOpenedSummary("/etc/vessik/Vessik.ini"),
       "UNKNOWN - cannot read /etc/vessik/Vessik.ini: run as root or an administrator"},
      {"ServiceStoppedSummary", check::ServiceStoppedSummary(), "CRITICAL - the service is not running"},
      {"ServiceSilentSummary", check::ServiceSilentSummary(600),
       "CRITICAL - the service is silent: its last check was 600 s ago"},
      {"LimitedWithoutStatusSummary", check::LimitedWithoutStatusSummary(),
       "UNKNOWN - other users' processes unseen and no status file: run as root"},
      {"CandidateMissing", check::CandidateSummary(check::Report::File::Missing, "/tmp/c.ini"),
       "UNKNOWN - candidate /tmp/c.ini does not exist"},
      {"CandidateNotOpened", check::CandidateSummary(check::Report::File::NotOpened, "/tmp/c.ini"),
       "UNKNOWN - candidate /tmp/c.ini cannot be opened"},
      {"CandidateUnreadable", check::CandidateSummary(check::Report::File::Unreadable, "/tmp/c.ini"),
       "CRITICAL - candidate /tmp/c.ini: the service cannot read it"},
      {"CandidateWarnings",
       check::CandidateWarningSummary("/tmp/c.ini", "The program file of [A] does not exist: /a. Install it.", 2),
       "WARNING - candidate /tmp/c.ini: The program file of [A] does not exist (and 1 more warning)"},
      {"CandidateOk", check::CandidateOkSummary("/tmp/c.ini", 2),
       "OK - candidate /tmp/c.ini: 2 programs, nothing to warn about"},
      {"VersionLine", check::VersionLine("vessik-check", "1.2.3"), "vessik-check 1.2.3"},
      {"ProcessTableUnreadableSummary", check::ProcessTableUnreadableSummary(),
       "UNKNOWN - the process table could not be read"},
      {"ConsoleUnreadableSummary",
       check::ConsoleUnreadableSummary("console session 1 could not be asked who is there (error 1314)"),
       "UNKNOWN - the console could not be asked: console session 1 could not be asked who is there (error 1314)"},
      {"OneWarning", check::WarningSummary("The configuration lists no programs.", 1),
       "WARNING - The configuration lists no programs"},
      // What is wrong, up to its first colon or full stop: not the fix.
      {"TwoWarnings", check::WarningSummary("[A] keeps failing: its last three launches ended.", 2),
       "WARNING - [A] keeps failing (and 1 more warning)"},
      {"ThreeWarnings", check::WarningSummary("First. Then a fix.", 3), "WARNING - First (and 2 more warnings)"},
      {"OkOneProgram", check::OkSummary(1, 1, kAlice), "OK - 1 program, 1 running, console: alice (session 1)"},
      {"OkFromStatusFile", check::OkSummary(1, 1, kAlice, true),
       "OK - 1 program, 1 running as the service says, console: alice (session 1)"},
      {"OkTwoPrograms", check::OkSummary(2, 0, kNobody),
       "OK - 2 programs, 0 running, console: nobody counts: nobody is logged on in console session 1 (error 1008)"},
      {"UnknownSwitchSummary", check::UnknownSwitchSummary("/INSTALL"), "UNKNOWN - unknown switch \"/INSTALL\""},
      {"UnknownSwitchError", check::UnknownSwitchError("vessik-check", "/INSTALL"),
       "vessik-check: unknown switch \"/INSTALL\""},
      {"NotCheckedSummary", check::NotCheckedSummary("the process list could not be read"),
       "UNKNOWN - the configuration could not be checked: the process list could not be read"},
      {"NotCheckedError", check::NotCheckedError("VessikCheck.exe", "the process list could not be read"),
       "VessikCheck.exe: the configuration could not be checked: the process list could not be read"},
      {"FolderNotEnteredSummary", check::FolderNotEnteredSummary("C:\\Windows\\system32"),
       "UNKNOWN - the service's current folder \"C:\\Windows\\system32\" cannot be entered"},
      {"UsageHead", check::Usage("vessik-check").substr(0, check::Usage("vessik-check").find("Shows")),
       "Usage: vessik-check [--json] [--config FILE]\n       vessik-check --version | --help\n"},
  };
}

// Empty because the cases need no set-up; TEST_P requires a class derived from TestWithParam, and
// all four tables share this one.
class CheckTexts : public testing::TestWithParam<TextCase> {};

// The comparison is exact, blanks and punctuation included. A change to a sentence must therefore
// be made in the builder and in the table together.
TEST_P(CheckTexts, ReadExactlyAsTheOperatorSeesThem) { EXPECT_EQ(GetParam().text, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Warnings, CheckTexts, testing::ValuesIn(WarningsCases()), TextCaseName);
INSTANTIATE_TEST_SUITE_P(ServiceView, CheckTexts, testing::ValuesIn(ServiceViewCases()), TextCaseName);
INSTANTIATE_TEST_SUITE_P(Table, CheckTexts, testing::ValuesIn(TableCases()), TextCaseName);
// A new table needs a line like these; without one its rows are not run.
INSTANTIATE_TEST_SUITE_P(Summary, CheckTexts, testing::ValuesIn(SummaryCases()), TextCaseName);

}  // namespace
