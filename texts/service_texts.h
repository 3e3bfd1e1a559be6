// Every sentence the service writes for its operator: event-log and journal
// entries, the problems it puts in its status, and the fixes it proposes.
// Callers pass facts (the path, what failed, who can change it, the OS's own
// words for an error); the words are here, so that a message reads the same
// wherever it is raised and is changed in one place. The check program shows
// several of them too: they are the service's own.
//
// OS-free. The texts of one system's bindings are in their own section, and
// are built on both systems so that one test reads them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console_session.h"
#include "platform/profile_text.h"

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

// The status and metrics files: the status folder could not be prepared; the
// metrics file's folder can be changed by ordinary users; a file could not
// be replaced.
std::string StatusFileNotWritten(const std::string& problem);
std::string MetricsFolderChangeableByUsers(const std::string& metricsPath, const std::string& why);
std::string FileNotWritten(const std::string& path, const std::string& problem);

// What the service did to a published file or its folder when it failed.
enum class FileAction { Created, Examined, Resolved, Written, RenamedOver, MovedOver };

// A status or metrics file, or its folder, on which `action` failed;
// `osError` is the OS's words for the error or ErrorNumber's.
std::string PublishedFileFailed(FileAction action, const std::string& path, const std::string& osError);

// "error <number>", for a system whose error is shown by its number.
std::string ErrorNumber(std::uint32_t error);

// A published file's path that is not a full path (on Windows, one with a
// drive).
std::string PublishedPathNotFull(const std::string& path);

// Why a configuration file's text cannot be read (it is then read as
// empty), and how to save it; empty for TextFault::None.
std::string UnreadableText(const platform::UnreadableTextFacts& text);

// ---- The Linux bindings ----

// What makes a file or folder one that root must not act on, or one that
// cannot be judged. Each fault reads as the rest of a sentence that begins
// with the quoted path: "\"/etc/vessik\" is writable by its group (mode 775)".
enum class LinuxPathFault {
  NotAFolder,
  NotARegularFile,
  WrongOwner,        // owner, trustedOwner
  WritableByOthers,  // mode
  WritableByGroup,   // mode
  CannotBeResolved,  // osWords
  CannotBeOpened,    // osWords
  CannotBeExamined,  // osWords
  // Someone else's entry in a sticky folder others may write to: owner
  // (the entry's), sharedFolder, mode (the folder's).
  OthersEntryInSharedFolder,
};

struct LinuxPathFacts {
  LinuxPathFault fault = LinuxPathFault::NotAFolder;
  std::uint32_t owner = 0;
  std::uint32_t trustedOwner = 0;
  std::uint32_t mode = 0;  // with its type bits; the words show the permission bits
  std::string sharedFolder;
  std::string osWords;  // the OS's own words for the error
};

// Why the path is unsafe or cannot be judged, without the path.
std::string LinuxPathFaultWhy(const LinuxPathFacts& facts);

// What the operator does about the first unsafe step of a path.
enum class LinuxTrustFix {
  FolderToRoot,   // a folder above the file, or a step that cannot be judged: root takes it over
  ReplaceFile,    // the configuration file itself: read it, then make a new one
  EntryToRoot,    // someone else's entry in a sticky folder: it changes hands
  ProgramToRoot,  // a program's own file: root takes it over
};

// The first step of a path that someone other than root could change.
struct LinuxUntrustedStep {
  std::string path;
  LinuxPathFacts why;
  LinuxTrustFix fix = LinuxTrustFix::FolderToRoot;
};

// The fix's sentence with its commands, each path quoted for a shell.
std::string LinuxTrustFixText(const LinuxUntrustedStep& step);

// Logged (and shown by the check) when the configuration file is refused
// because of `step`.
std::string ConfigurationIgnored(const std::string& configPath, const LinuxUntrustedStep& step);

// Logged (and shown by the check) when the configuration file's text cannot
// be read: the service then runs with no entries.
std::string ConfigurationTextIgnored(const std::string& configPath, const platform::UnreadableTextFacts& text);

// Why others could change a program that runs as the console user (a
// watched program) or as root (the service itself): the service warns with
// it, and so does the check.
std::string ProgramChangeableByOthers(const std::string& program, const LinuxUntrustedStep& step);

// The status folder is there but is not root's alone: no status is written.
std::string StatusFolderRefused(const std::string& folder, const LinuxPathFacts& why);

// A folder above a published file that others could change: the file is
// not written.
std::string PublishedFileChangeableByOthers(const std::string& folder, const LinuxPathFacts& why,
                                            const std::string& file);

// Why nobody on a seat is a console user whose programs are kept running.
enum class LinuxNobodyReason {
  LogindUnreachable,   // libsystemd is not there
  NoActiveSession,     // seat
  SessionUndescribed,  // session
  SessionNotActive,    // session, state
  LoginScreen,         // session
  NotAUsersSession,    // session, sessionClass
  TextConsole,         // session
  NotGraphical,        // session, sessionType
  UnknownAccount,      // uid
};

struct LinuxSeatFacts {
  std::string seat;
  std::string session;
  std::string sessionClass;
  std::string sessionType;
  std::string state;
  std::uint32_t uid = 0;
};

// The check shows it after "nobody counts: " (or "could not be asked: ").
std::string WhyNobodyCounts(LinuxNobodyReason reason, const LinuxSeatFacts& seat);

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

// ---- The Windows bindings ----

// What the Windows trust check looks at. A parent folder is one that holds a
// trusted folder: only what lets someone remove or rename what it holds
// counts there, and its fix leaves the system's own entries alone.
enum class WinObjectKind { File, Folder, ParentFolder };

// Why the Windows trust check refuses a file or folder.
enum class WinTrustProblem {
  None,
  Owner,         // `who` owns the object
  Entry,         // an entry lets `who` change it with `right`
  ReparsePoint,  // the object is a junction or symbolic link
  Unreadable,    // its security could not be read; `right` holds the error
};

// The first reason found why `path` is untrusted, or none (`Trusted()`).
struct WinTrustFinding {
  std::string path;
  WinTrustProblem problem = WinTrustProblem::None;
  std::string who;    // e.g. "Authenticated Users (S-1-5-11)", or a bare SID
  std::string right;  // e.g. "write data, DELETE"
  std::string fix;    // the commands an administrator runs; they mend every
                      // problem of the object that the check saw
  // The object is a file whose content someone else may have written (and
  // may still hold open): `fix` replaces it rather than repairs it in place.
  bool replace = false;

  bool Trusted() const { return problem == WinTrustProblem::None; }
};

// The event-log text for the configuration at `configurationPath`, not read
// because of `finding`: the path, who can change what and how, and the fix.
// Empty for a trusted object.
std::string UntrustedConfiguration(const std::string& configurationPath,
                                   const WinTrustFinding& finding);

// The event-log text for the configuration at `configurationPath`, not read
// because its text cannot be: the service then runs with no entries.
std::string ConfigurationTextNotRead(const std::string& configurationPath,
                                     const platform::UnreadableTextFacts& text);

// The finding as a sentence: the quoted path, who can change it and how, and
// the fix; empty for a trusted object. Shown for a configuration, a watched
// program or the status folder that ordinary users can change.
std::string TrustFindingText(const WinTrustFinding& finding);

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
std::string SafeAclCommand(const std::string& path, WinObjectKind kind);

// The commands that make `path` trusted: Administrators as owner when
// `setOwner`, the grants of `sids` removed, and (not on a parent folder,
// whose other entries are the system's business) the safe access list.
std::string IcaclsFix(const std::string& path, WinObjectKind kind, bool setOwner,
                      const std::vector<std::string>& sids);

// The command that shows the access list of `path`: the fix offered for a
// parent folder whose security could not be read.
std::string IcaclsShowCommand(const std::string& path);

// The commands that replace the link at `path` by a real, safe file or folder.
std::string LinkReplacementFix(const std::string& path, WinObjectKind kind);

// The commands that replace the file at `path`: show what it says, delete
// it, and write a new one.
std::string FileReplacementFix(const std::string& path);

// The installer's step could not give the configuration folder its safe
// owner and access list (`error`), or found a link in its place.
std::string FolderNotMadeSafe(const std::string& folder, std::uint32_t error);
std::string FolderIsLink(const std::string& folder);

// The installer's step that failed to copy the configuration into place.
enum class ConfigurationCopyStep { Reading, Creating, Copying, Replacing };

// The installer could not put the configuration in place: `step` of `path`
// failed (`source` is the file copied from, named by the copying step).
std::string ConfigurationNotPutInPlace(ConfigurationCopyStep step, const std::string& path,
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
// The package's step was run with switches it does not know.
std::string PackageStepUsage();

}  // namespace texts
