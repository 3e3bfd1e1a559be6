// The path check (path_trust.h) in the form that keeps the object open, so
// that what was checked is what is then read: a name could be made to lead
// somewhere else between a check by name and an open by name.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/base/handles.h"
#include "platform/win32/trust/trust_finding.h"

namespace platform::win32 {

// Reads the owner and access list of the object open as `object`; null with
// `error` set on failure. Production reads what the system says
// (ReadSecurity); only a test that runs where the file system keeps no
// owners passes another.
using SecurityReader = LocalMemory (*)(HANDLE object, DWORD& error);

// GetSecurityInfo on the handle.
LocalMemory ReadSecurity(HANDLE object, DWORD& error);

struct CheckedObject {
  KernelHandle object;  // invalid when the path does not exist or was refused
  TrustFinding finding;
  // This process may not open it or read its security: an ordinary user's
  // check, where the service would see more.
  bool denied = false;
};

// Opens `path` without following a link (a file with read access to its
// data, a folder with read access to its attributes and security) and checks
// it; the handle is kept only when the object is trusted.
CheckedObject OpenChecked(const std::string& path, TrustedObject kind,
                          SecurityReader readSecurity = &ReadSecurity);

// Whether `object`, opened from `path`, is a junction or symbolic link.
bool IsReparsePoint(HANDLE object, const std::string& path);

// Whether `object` is a folder.
bool IsFolder(HANDLE object);

}  // namespace platform::win32
