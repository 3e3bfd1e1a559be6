// What the trust check finds about a file or folder, and the texts made of
// it. OS-free: the check itself is in config_trust.h and path_trust.h.
//
// The rule: an object is trusted when nobody but SYSTEM, Administrators and
// TrustedInstaller can change it. Its owner must be one of those three (an
// owner may always rewrite the access list); every allow entry of its access
// list, of whatever type, that grants a right able to change it and applies
// to the object itself (is not inherit-only) must be for one of those three;
// it must have an access list (none lets everyone do everything); and it must
// not be a reparse point (a junction or symbolic link leads elsewhere). Deny
// entries only take rights away and are not weighed. An entry of a type not
// known to the check is taken to allow everything.
#pragma once

#include <string>

namespace platform::win32 {

enum class TrustedObject {
  File,    // writing, appending, attributes, deleting, permissions, owner
  Folder,  // the same, read as adding files and subfolders, and deleting children
  // A folder that holds a trusted folder: only what would let someone remove
  // or rename what it holds counts (deleting children, or rights that give
  // any right: permissions, owner, GENERIC_ALL). Adding files and folders to
  // it is harmless, so a stock C:\ passes.
  ParentFolder,
};

enum class TrustProblem {
  None,
  Owner,         // `who` owns the object
  Entry,         // an entry lets `who` change it with `right`
  ReparsePoint,  // the object is a junction or symbolic link
  Unreadable,    // its security could not be read; `right` holds the error
};

// The first reason found why `path` is untrusted, or none (`Trusted()`).
struct TrustFinding {
  std::string path;
  TrustProblem problem = TrustProblem::None;
  std::string who;    // e.g. "Authenticated Users (S-1-5-11)", or a bare SID
  std::string right;  // e.g. "write data, DELETE"
  std::string fix;    // the commands an administrator runs; they mend every
                      // problem of the object that the check saw
  // The object is a file whose content someone else may have written (and
  // may still hold open): `fix` replaces it rather than repairs it in place.
  bool replace = false;

  bool Trusted() const { return problem == TrustProblem::None; }
};

// The icacls command that gives `path` the safe access list: SYSTEM and
// Administrators full control, Users read and execute, nothing inherited
// (on a folder, passed on to what it holds).
std::string SafeAclCommand(const std::string& path, TrustedObject kind);

// The event-log text for a configuration that is not read because of
// `finding`: the path, who can change what and how, and the fix.
std::string UntrustedMessage(const std::string& configurationPath, const TrustFinding& finding);

// The finding as a sentence: the quoted path, who can change it and how, and
// the fix; empty for a trusted object.
//
// Every command in a fix can be pasted into the command prompt as it stands:
// each path is in double quotes (CommandQuoted), so blanks, &, | and
// parentheses in it stay part of it.
std::string DescribeFinding(const TrustFinding& finding);

}  // namespace platform::win32
