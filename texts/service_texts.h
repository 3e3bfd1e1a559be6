// Every sentence the service writes for its operator: event-log and journal
// entries, the problems it puts in its status, and the fixes it proposes.
// Callers pass facts (the path, what failed, who can change it, the OS's own
// words for an error; the bindings' facts are types of platform's root, such
// as windows_trust_facts.h); the words are here, so that a message reads the same
// wherever it is raised and is changed in one place. The check program shows
// several of them too: they are the service's own.
//
// OS-free. The texts of one system's bindings are in their own section, and
// are built on both systems so that one test reads them all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_session.h"
#include "platform/linux_seat_facts.h"
#include "platform/linux_trust_facts.h"
#include "platform/profile_text.h"
#include "platform/published_files.h"
#include "platform/windows_trust_facts.h"

namespace texts {

// ---- The service and its programs (both systems) ----

// The OS's own words for an error, with the trailing blanks, line breaks
// and full stops it ends in removed, so that a sentence can go on after it.
std::string TrimSystemText(const std::string& text);

// An OS error as the install and uninstall dialogs show it: "Win32 Error.
// Code: <code>." a line feed and the trimmed system text; "A Win32 API
// function failed" when the system reports no code.
std::string Win32ErrorMessage(std::uint32_t code, const std::string& systemText);

// The dialog after a failed /INSTALL or /UNINSTALL (`verb`: "install" or
// "uninstall"), and those after a successful one.
std::string ServiceActionFailed(const std::string& displayName, const std::string& verb,
                                const std::string& message);
std::string ServiceInstalled();
std::string ServiceUninstalled();

// The event-log entry when the service's own code throws while it starts,
// runs, or handles a control request (`step`: "start", "execute", or the
// request's name); `message` is the exception's, or UnknownException().
std::string ServiceFailedOn(const std::string& step, const std::string& message);
std::string UnknownException();

// The install refused: the service's own path holds a control character
// (`escapedPath` shows it escaped), which its registration cannot hold.
std::string ExecutablePathHoldsControlCharacter(const std::string& escapedPath);

// After an install: ordinary users can change the service's executable;
// `why` says who and how, and the fix.
std::string ExecutableChangeableByUsers(const std::string& executable, const std::string& why);

// The program an entry starts can be changed by ordinary users.
std::string ProgramChangeableByUsers(const std::string& entryName, const std::string& why);

// A launch that the system refused: its error, the OS's words for it, and
// the entry's command line.
std::string LaunchFailed(const std::string& entryName, std::uint32_t osError, const std::string& osErrorText,
                         const std::string& commandLine);

// How a launch ended: "exit code 1", "signal 9" or that it is not known,
// and the processes it left, which do not count. A code too large for a
// plain exit code (a Windows status such as 0xC0000005) is written in hex.
std::string HowLaunchEnded(const platform::LaunchEnd& end);

// A launch that ended before any check saw it running: a start that failed.
std::string LaunchEndedAtOnce(const std::string& entryName, const platform::LaunchEnd& end,
                              const std::string& commandLine);

// An entry became failing: its last `launches` launches each ended within
// a minute; `lastEnd` tells how the last of them ended, when known.
std::string ProgramFailing(const std::string& entryName, std::uint32_t launches,
                           const std::optional<platform::LaunchEnd>& lastEnd, const std::string& commandLine);
// A failing entry is no longer: a launch has lasted, or it runs again.
std::string ProgramNoLongerFailing(const std::string& entryName, const std::string& commandLine);
// An entry's launch did not answer for its `hangSeconds` and was ended.
std::string ProgramNotResponding(const std::string& entryName, std::uint32_t hangSeconds);

// The status and metrics files: the status folder could not be prepared; the
// metrics file's folder can be changed by ordinary users; a file could not
// be replaced.
std::string StatusFileNotWritten(const std::string& problem);
std::string MetricsFolderChangeableByUsers(const std::string& metricsPath, const std::string& why);
std::string FileNotWritten(const std::string& path, const std::string& problem);
// The metrics file would lie beside or below `serviceFile` (the
// configuration or the status file): it is not written.
std::string MetricsFileAmongServiceFiles(const std::string& metricsPath, const std::string& serviceFile);
// Something the service did not write is at the metrics path: it is not
// replaced.
std::string MetricsFileNotTheServices(const std::string& metricsPath);

// A status or metrics file, or its folder, on which `action` failed;
// `osError` is the OS's words for the error or ErrorNumber's.
std::string PublishedFileFailed(platform::FileAction action, const std::string& path, const std::string& osError);

// "error <number>", for a system whose error is shown by its number.
std::string ErrorNumber(std::uint32_t error);

// A published file's path that is not a full path (on Windows, one with a
// drive).
std::string PublishedPathNotFull(const std::string& path);

// Why a configuration file's text cannot be read (it is then read as
// empty), and how to save it; empty for TextFault::None.
std::string UnreadableText(const platform::UnreadableTextFacts& text);

// ---- The Linux bindings ----

// Why the path is unsafe or cannot be judged, without the path: the rest of
// a sentence that begins with the quoted path, "\"/etc/vessik\" is writable
// by its group (mode 775)" (the permission bits of `mode`).
std::string LinuxPathFaultWhy(const platform::LinuxPathFacts& facts);

// The fix's sentence with its commands, each path quoted for a shell.
std::string LinuxTrustFixText(const platform::LinuxUntrustedStep& step);

// Logged (and shown by the check) when the configuration file is refused
// because of `step`.
std::string ConfigurationIgnored(const std::string& configPath, const platform::LinuxUntrustedStep& step);

// Logged (and shown by the check) when the configuration file's text cannot
// be read: the service then runs with no entries.
std::string ConfigurationTextIgnored(const std::string& configPath, const platform::UnreadableTextFacts& text);

// Why others could change a program that runs as the console user (a
// watched program) or as root (the service itself): the service warns with
// it, and so does the check.
std::string ProgramChangeableByOthers(const std::string& program, const platform::LinuxUntrustedStep& step);

// The status folder is there but is not root's alone: no status is written.
std::string StatusFolderRefused(const std::string& folder, const platform::LinuxPathFacts& why);

// A folder above a published file (or an entry in a shared folder on the
// way) that a login account could change: the file is not written.
std::string PublishedFileChangeableByOthers(const platform::LinuxUntrustedStep& step, const std::string& file);

// Why nobody on a seat is a console user whose programs are kept running.
// The check shows it after "nobody counts: " (or "could not be asked: ").
std::string WhyNobodyCounts(platform::LinuxNobodyReason reason, const platform::LinuxSeatFacts& seat);

// The problems that keep started programs out of cgroups of their own; the
// service says one of them once, in NoCgroupsOfTheirOwn.
std::string LibsystemdMissing();
std::string NoSystemBus(int error);
std::string BusRequestNotMade(int error);
// systemd refused the scope and gave no words of its own.
std::string BusCallFailed(int error);
std::string ProgramNotInScope(const std::string& unit);
std::string NoUnifiedCgroupHierarchy();
std::string CgroupNotMade(const std::string& path, const std::string& osWords);

// Logged once per run when a started program cannot be put in a cgroup of
// its own, with the first such problem.
std::string NoCgroupsOfTheirOwn(const std::string& problem);

// A candidate configuration (one a tool validates before installing it)
// that could not be opened, with the OS's own words for why; one that is not
// a file.
std::string CandidateNotOpened(const std::string& path, const std::string& systemText);
std::string CandidateNotAFile(const std::string& path);

// ---- The Windows bindings ----

// The event-log text for the configuration at `configurationPath`, not read
// because of `finding`: the path, who can change what and how, and the fix.
// Empty for a trusted object.
std::string UntrustedConfiguration(const std::string& configurationPath,
                                   const platform::WinTrustFinding& finding);

// The event-log text for the configuration at `configurationPath`, not read
// because its text cannot be: the service then runs with no entries.
std::string ConfigurationTextNotRead(const std::string& configurationPath,
                                     const platform::UnreadableTextFacts& text);

// The finding as a sentence: the quoted path, who can change it and how, and
// the fix; empty for a trusted object. Shown for a configuration, a watched
// program or the status folder that ordinary users can change.
std::string TrustFindingText(const platform::WinTrustFinding& finding);

// Who and what a finding names where no SID or right does: an object with no
// owner, an entry of a type the check does not know (`type`) or cannot read,
// an object with no access list, a list that cannot be read, and the error
// (`error`) that kept its security from being read.
std::string NoOwnerName();
std::string OwnershipRight();
std::string UnknownEntryName(unsigned type);
std::string UnknownEntryRight();
std::string UnreadableEntryName();
std::string AnyRight();
std::string NoAccessListRight();
std::string UnreadableAccessListRight();
std::string SecurityReadError(std::uint32_t error);

// Every command of a fix below can be pasted into the command prompt as it
// stands: each path is in double quotes (CommandPromptQuoted), so blanks, &,
// | and parentheses in it stay part of it.

// `path` in double quotes as the command prompt takes it: backslashes just
// before a closing quote are doubled, so that "c:\" does not read as an
// escaped quote, and each % stands outside the quotes as ^%, since the prompt
// expands %NAME% even inside quotes.
std::string CommandPromptQuoted(const std::string& path);

// The icacls command that gives `path` the safe access list: SYSTEM and
// Administrators full control, Users read and execute, nothing inherited
// (on a folder, passed on to what it holds).
std::string SafeAclCommand(const std::string& path, platform::WinObjectKind kind);

// The commands that make `path` trusted: Administrators as owner when
// `setOwner`, the grants of `sids` removed, and (not on a parent folder,
// whose other entries are the system's business) the safe access list.
std::string IcaclsFix(const std::string& path, platform::WinObjectKind kind, bool setOwner,
                      const std::vector<std::string>& sids);

// The command that shows the access list of `path`: the fix offered for a
// parent folder whose security could not be read.
std::string IcaclsShowCommand(const std::string& path);

// The commands that replace the link at `path` by a real, safe file or folder.
std::string LinkReplacementFix(const std::string& path, platform::WinObjectKind kind);

// The commands that replace the file at `path`: show what it says, delete
// it, and write a new one.
std::string FileReplacementFix(const std::string& path);

// The installer's step could not give the configuration folder its safe
// owner and access list (`error`), or found a link in its place.
std::string FolderNotMadeSafe(const std::string& folder, std::uint32_t error);
std::string FolderIsLink(const std::string& folder);

// The installer could not put the configuration in place: `step` of `path`
// failed (`source` is the file copied from, named by the copying step).
std::string ConfigurationNotPutInPlace(platform::ConfigurationCopyStep step, const std::string& path,
                                       const std::string& source, std::uint32_t error);

// The installer could not put the registered program path of the service
// `name` in quotes.
std::string ServicePathNotQuoted(const std::string& name, std::uint32_t error);

// Why nobody at the console counts: no session is attached to it, nobody is
// logged on in `session`, or the service may not ask who is (`error`).
std::string NoSessionAtConsole();
std::string NobodyInConsoleSession(const std::string& session, std::uint32_t error);
std::string ConsoleSessionNotAsked(const std::string& session, std::uint32_t error);

// The event-log entry when the console user's environment could not be
// built: `commandLine` starts with the service's own.
std::string UserEnvironmentNotBuilt(std::uint32_t error, const std::string& commandLine);
// The installer could not give the service `name` its recovery actions.
std::string RecoveryActionsNotSet(const std::string& name, std::uint32_t error);

// The installer's rollback could not put the replaced configuration back
// over `path`.
std::string ConfigurationNotRestored(const std::string& path, std::uint32_t error);

// The package's step was run with switches it does not know.
std::string PackageStepUsage();

}  // namespace texts
