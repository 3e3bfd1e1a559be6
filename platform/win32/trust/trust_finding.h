// What the trust check finds about a file or folder. OS-free: the check
// itself is in config_trust.h and path_trust.h, its words in texts/.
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

#include "platform/windows_trust_facts.h"

namespace platform::win32 {

// File: writing, appending, attributes, deleting, permissions, owner.
// Folder: the same, read as adding files and subfolders, and deleting
// children. ParentFolder: a folder that holds a trusted folder; only what
// would let someone remove or rename what it holds counts (deleting
// children, or rights that give any right: permissions, owner, GENERIC_ALL).
// Adding files and folders to it is harmless, so a stock C:\ passes.
using TrustedObject = WinObjectKind;

// The finding is a fact the texts unit words (texts::TrustFindingText,
// texts::UntrustedConfiguration); `who` and `right` are the names of
// trust_names.h, or the texts unit's notes where no SID or right is named.
using TrustProblem = WinTrustProblem;
using TrustFinding = WinTrustFinding;

}  // namespace platform::win32
