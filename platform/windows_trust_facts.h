// What the Windows trust rule finds about a file or folder: what kind of
// object it looked at, and the first reason someone other than SYSTEM,
// Administrators and TrustedInstaller can change it; and which step of the
// installer's copy of the configuration failed. The rule is in
// platform/win32/trust/; the words for these facts are in texts/.
#pragma once

#include <string>

namespace platform {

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

// The installer's step that failed to copy the configuration into place.
enum class ConfigurationCopyStep { Reading, Creating, Copying, Replacing };

}  // namespace platform
