// The folder of the configuration, made safe at install: only SYSTEM and
// Administrators may change it or the files in it, Users may read them.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/handles.h"

namespace platform::win32 {

inline constexpr const char* kConfigurationFolder = "c:\\Vessik";

// Owner Administrators; a protected access list (nothing inherited from
// above) that passes on to files and subfolders: SYSTEM and Administrators
// full control, Users read and execute.
inline constexpr const char* kConfigurationFolderSddl =
    "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// That descriptor, self-relative, owned by the caller; empty on failure.
LocalMemory ConfigurationFolderDescriptor();

// Creates `folder` when missing and gives it that descriptor. Returns
// ERROR_SUCCESS or the system error code of the step that failed.
DWORD SecureConfigurationFolder(const std::string& folder);

// The install step: secures kConfigurationFolder. Empty when that worked,
// else the operator's text with the commands that fix it. A failure leaves
// the installed service in place: the configuration check at load still
// refuses an unsafe file.
std::string SecureConfigurationFolderStep();

}  // namespace platform::win32
