// Whether the configuration may be believed: the service runs as the most
// privileged account and starts what the file names, so a file or folder that
// any ordinary user can change must not be read. The check looks at a
// security descriptor alone, so it needs no file and no particular account.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

enum class TrustedObject { File, Folder };

// The first reason found why `path` is untrusted, or none (`Trusted()`).
struct TrustFinding {
  std::string path;
  std::string group;  // e.g. "Authenticated Users (S-1-5-11)"
  std::string right;  // e.g. "write data", or "ownership" when the group owns it
  std::string fix;    // the icacls command that gives the safe access list

  bool Trusted() const { return group.empty(); }
};

// Untrusted when the descriptor's owner is a group every logged-on user
// belongs to, or its access list (a missing one grants everything to
// everyone) allows such a group a right that can change `path`.
TrustFinding CheckTrust(PSECURITY_DESCRIPTOR descriptor, const std::string& path,
                        TrustedObject kind);

// The icacls command that gives `path` the safe access list: SYSTEM and
// Administrators full control, Users read and execute, nothing inherited
// (on a folder, passed on to what it holds).
std::string SafeAclCommand(const std::string& path, TrustedObject kind);

// The event-log text for a configuration that is not read.
std::string UntrustedMessage(const std::string& configurationPath, const TrustFinding& finding);

}  // namespace platform::win32
