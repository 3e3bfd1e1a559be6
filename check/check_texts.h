// Every sentence the operator's check writes: its warnings and their fixes,
// the words of its table and of its summary line, the service's view as the
// check shows it, its usage and what it says when it cannot check. Callers
// pass facts (an entry's name, a path, what the service reads, how many);
// the words are here, so that a message is changed in one place. The
// renderer keeps the layout: rows, label width and colours.
//
// Texts the check shows that are the service's own (who can change a
// program, why a configuration is refused) come from the service, not from
// here. JSON keys and values are a data format, not texts: render_json.cpp
// and service_view_report.cpp write those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console_session.h"
#include "report.h"
#include "service_view.h"

namespace check {

// ---- Warnings and their fixes ----
// Each names its entry as its section is written and ends with a fix that is
// safe to apply.

// An entry as the configuration writes its section: "[name]".
std::string SectionName(const std::string& entry);

// A section without an "exe" key.
std::string NoExeKey(const std::string& entry);
// An "exe" key whose value names no program.
std::string ExeNamesNoProgram(const std::string& entry);
// The profile reader dropped the enclosing quotes of `written` (not empty)
// and read `read`; the fix wraps the value in one more pair of its quotes.
std::string EnclosingQuotesDropped(const std::string& entry, const std::string& written, const std::string& read);
// The program file at `path` does not exist.
std::string ProgramFileMissing(const std::string& entry, const std::string& path);
// The same for an unquoted path with blanks of which no spelling exists; the
// service never runs `shortestPrefix`, the last path it would have tried.
std::string UnquotedProgramFileMissing(const std::string& entry, const std::string& path,
                                       const std::string& shortestPrefix);
// An unquoted path with blanks by which the service runs `runs`, a file the
// program token alone does not name.
std::string UnquotedPathWithBlanks(const std::string& entry, const std::string& runs);
// `entry` names `program` as the `earlier` entry does.
std::string SameProgramAsEarlier(const std::string& entry, const std::string& earlier, const std::string& program);
// A configuration that was read but lists no programs.
std::string NoProgramsListed();
// "HangSeconds" is written but leaves hang detection off: not a whole
// number, or below the minimum.
std::string HangSecondsOff(const std::string& entry, const std::string& written, bool belowMinimum,
                           std::uint32_t minimum);

// ---- The service's view, from its status file ----

// Warnings: the status file is there but cannot be read; the service does
// not run while the configuration lists `programs`; an entry whose last
// three launches each ended within a minute.
std::string StatusFileUnreadable(const std::string& statusFile);
std::string ServiceNotRunning(std::size_t programs);
std::string KeepsFailing(const std::string& entry, std::int64_t launches);

// The value of the service's row: its status file cannot be read; it does
// not run; it runs.
std::string ServiceStatusUnreadable(const std::string& statusFile);
std::string ServiceStopped(const std::string& statusFile);
std::string ServiceRunning(std::uint32_t pid, std::int64_t startedAt);

// The values of an entry's rows as the service sees it: its state, its
// launches (and whether it keeps failing), its last launch.
std::string ServiceSees(const EntryView& entry);
std::string Launches(std::int64_t launches, bool failing);
std::string LastLaunch(const EntryView& entry);

// ---- The table ----

// The label of each row, and the headings.
enum class Label {
  File,
  Why,
  StartDelay,
  Relative,
  Console,
  Processes,
  Service,
  Exe,
  Written,
  Program,
  Recognised,
  StartsIn,
  Running,
  NotCounted,
  ServiceSees,
  Launches,
  LastLaunch,
  MissingSince,
  Candidate,
  LastCheck,
  HangSeconds,
};
const char* LabelText(Label label);
const char* ConfigurationHeading();
const char* WarningsHeading();

// How the service takes the configuration file; a candidate's owner and
// folder are not judged, so it is "read", never "trusted".
std::string FileState(Report::File file, bool candidate);
// The start delay as written (nullopt: not set), as read in seconds, the
// ticks the service waits and when it checks first.
std::string StartDelay(const std::optional<std::string>& written, std::int32_t seconds, std::uint16_t ticks,
                       std::uint32_t tickSeconds, std::uint32_t firstCheckSeconds);
// The folder relative entries start from and are found from: the service's
// current folder, named when known.
std::string ServiceFolder(const std::string& folder);
std::string RelativePrograms(const std::string& folder);
// Who is at the console, or why nobody counts.
std::string AtTheConsole(const platform::ConsoleDescription& console);
// The process table could not be read (also the reason of an UNKNOWN).
std::string ProcessTableUnreadable();
// This user cannot see other users' processes: what runs is the service's
// word, from its status file (`hasStatus`), or not known.
std::string LimitedView(bool hasStatus);
// The heading of a candidate's report, and the row that says what a
// candidate's report leaves out.
const char* CandidateHeading();
std::string CandidateLeavesOut();
// The service's heartbeat: seconds since its last check.
std::string LastCheck(std::int64_t seconds);

// An entry's rows: a section without "exe"; the mark after a program file
// that does not exist; how its program is recognised (a file name, a program
// file, or both; neither: no program).
std::string NoExeValue();
// Hang detection of an entry: off, or after how many seconds and how a
// program that stops responding is found here (`testing`: nullopt for a
// candidate, whose machine is not looked at).
std::string HangDetection(const std::optional<std::string>& written, std::uint32_t seconds,
                          const std::optional<platform::WindowTesting>& testing);
std::string DoesNotExistMark();
std::string Recognised(bool byFileName, const std::string& matchName, const std::string& programFile);
// Whether it runs: no; what the service started for it; the word `yes`
// (Yes(), marked as the renderer marks it) before a process that counts; a
// process that another entry's launch holds.
std::string NotRunning();
std::string StartedStillRuns();
// Whether it runs, as the service's status file says.
std::string RunningPerService(bool running);
std::string Yes();
std::string ProcessRuns(const std::string& yes, const SeenProcess& process);
std::string NotCountedProcess(const SeenProcess& process);

// ---- The summary line: OK, WARNING, CRITICAL or UNKNOWN, a dash, and what
// matters most (plugin_line.h keeps it short and adds the performance data) ----

// The configuration is missing, untrusted or unreadable.
std::string CriticalSummary(Report::File file, const std::string& configurationPath);
// This user may not read the configuration.
std::string NotOpenedSummary(const std::string& configurationPath);
// The service is not running, or its last check was `seconds` ago.
std::string ServiceStoppedSummary();
std::string ServiceSilentSummary(std::int64_t seconds);
// This user cannot see other users' processes and there is no status file
// to go by.
std::string LimitedWithoutStatusSummary();
std::string ProcessTableUnreadableSummary();
std::string ConsoleUnreadableSummary(const std::string& why);
// The first warning (up to its first colon or full stop), and how many more
// there are.
std::string WarningSummary(const std::string& firstWarning, std::size_t warnings);
// `fromStatusFile`: the running count is the service's word.
std::string OkSummary(std::size_t programs, std::size_t running, const platform::ConsoleDescription& console,
                      bool fromStatusFile = false);
// A candidate: missing, not opened, not readable by the service, with
// warnings (the first, and how many), or sound.
std::string CandidateSummary(Report::File file, const std::string& path);
std::string CandidateWarningSummary(const std::string& path, const std::string& firstWarning, std::size_t warnings);
std::string CandidateOkSummary(const std::string& path, std::size_t programs);

// ---- The program: its usage, and what it says when it cannot check ----

std::string Usage(const std::string& programName);
// --version: the program and its version.
std::string VersionLine(const std::string& programName, const std::string& version);
// --config without a file after it.
std::string ConfigWithoutFile();
// A switch it does not know: the summary line, and the line on the error
// output.
std::string UnknownSwitchSummary(const std::string& argument);
std::string UnknownSwitchError(const std::string& programName, const std::string& argument);
// Something went wrong while gathering: the summary line, and the line on
// the error output.
std::string NotCheckedSummary(const std::string& what);
std::string NotCheckedError(const std::string& programName, const std::string& what);
// The service's current folder, where the check works from, cannot be
// entered.
std::string FolderNotEnteredSummary(const std::string& folder);

}  // namespace check
