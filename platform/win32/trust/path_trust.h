// The trust rule (trust_finding.h) applied to any file or folder by path:
// for the configuration, and for anything else the service should only run
// or read when ordinary users cannot change it.
#pragma once

#include <string>

#include "platform/win32/trust/trust_finding.h"

namespace platform::win32 {

// Opens `path` without following a junction or symbolic link and checks
// that very object: a reparse point is untrusted, otherwise its owner and
// access list decide. A path that does not exist is trusted (there is
// nothing to change; its folder's finding says whether something could be
// put there); one that cannot be opened or read is not.
TrustFinding CheckPathTrust(const std::string& path, TrustedObject kind);

// `folder` (a full path) and every folder above it up to its drive's root:
// the first finding that is not trusted, else a trusted one. Above `folder`
// only what lets someone replace what a folder holds counts (ParentFolder):
// whoever may rename or delete a folder's entry could put another folder in
// its place.
TrustFinding CheckFolderAndAbove(std::string folder);

}  // namespace platform::win32
