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

namespace texts {

// ---- The service and its programs (both systems) ----

// ---- The Linux bindings ----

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

// What failed while the status file was written at `path`.
enum class StatusFileStep { Creating, Writing, MovingOver };

// The status file's problem: `step` failed on `path` (the new file, or the
// status file it replaces).
std::string StatusFileNotWritten(StatusFileStep step, const std::string& path,
                                 std::uint32_t error);

// A published file's path that is not a full path with a drive.
std::string NotADrivePath(const std::string& path);

// Why nobody at the console counts: no session is attached to it, nobody is
// logged on in `session`, or the service may not ask who is (`error`).
std::string NoSessionAtConsole();
std::string NobodyInConsoleSession(const std::string& session, std::uint32_t error);
std::string ConsoleSessionNotAsked(const std::string& session, std::uint32_t error);

// The event-log entry when the console user's environment could not be
// built: `commandLine` starts with the service's own.
std::string UserEnvironmentNotBuilt(std::uint32_t error, const std::string& commandLine);

}  // namespace texts
