// Putting an operator's configuration in place when the installer package is
// given one. Its content is written to a new file in the configuration's
// folder and that file is then renamed over the configuration: whatever stood
// there before, and whoever could change it, is gone, and the configuration is
// a file this install made, owned by Administrators and changeable only by
// SYSTEM and Administrators. A file is never edited in place, so no file that
// someone else owned or could change before becomes trusted.
#pragma once

#include <string>

#include <windows.h>

namespace platform::win32 {

// Owner Administrators; a protected access list: SYSTEM and Administrators
// full control, Users read and execute.
inline constexpr const char* kConfigurationFileSddl =
    "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";

// Copies the file at `source` to the new file `target`, replacing any file
// there. The copy is made beside `target` and renamed into place only once it
// is complete, so a failure leaves `target` as it was. Returns empty on
// success, else the operator's text naming the step and the error.
// The configuration it replaced is kept as `target` + kPreviousSuffix, for
// the install's rollback; an older kept copy is dropped first.
std::string ReplaceConfigurationFile(const std::string& source, const std::string& target);

// Where ReplaceConfigurationFile keeps the configuration it replaced.
inline constexpr const char* kPreviousSuffix = ".previous";

// The install is being rolled back: a kept configuration is moved back over
// `target`. Where none was kept (none was replaced) nothing changes: a
// configuration put where none stood stays, as c:\Vessik stays on removal.
// Returns ERROR_SUCCESS or the error of the move.
DWORD RestorePreviousConfiguration(const std::string& target);

// The install is committed: the kept configuration is no longer needed.
void ForgetPreviousConfiguration(const std::string& target);

}  // namespace platform::win32
