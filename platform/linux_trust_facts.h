// What the Linux trust rule finds about a path: why a file or folder is one
// root must not act on (or cannot be judged), and the first step of a path
// that someone other than root could change, with what the operator does
// about it. The rule is in platform/posix/trust/config_trust.h; the words
// for these facts are in texts/.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What makes a file or folder one that root must not act on, or one that
// cannot be judged; the comments name the facts each one carries.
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
  std::uint32_t mode = 0;  // with its type bits
  std::string sharedFolder;
  std::string osWords;  // the OS's own words for the error
};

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

}  // namespace platform
