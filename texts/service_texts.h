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

namespace texts {

// ---- The service and its programs (both systems) ----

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

// Why others could change a program that runs as the console user (a
// watched program) or as root (the service itself): the service warns with
// it, and so does the check.
std::string ProgramChangeableByOthers(const std::string& program, const LinuxUntrustedStep& step);

// What the service did to a published file or its folder when it failed.
enum class LinuxFileAction { Created, Examined, Resolved, Written, RenamedOver };

// A status or metrics file that could not be written, with the OS's words.
std::string PublishedFileFailed(LinuxFileAction action, const std::string& path, const std::string& osWords);

// The status folder is there but is not root's alone: no status is written.
std::string StatusFolderRefused(const std::string& folder, const LinuxPathFacts& why);

// A published file's path that does not start at the root.
std::string PublishedPathNotFull(const std::string& path);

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

}  // namespace texts
