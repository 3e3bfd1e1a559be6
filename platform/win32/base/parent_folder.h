// The folder that holds a Windows path, as the trust checks and the service's
// own folders walk up a path. OS-free, so the native tests table it.
#pragma once

#include <string>

namespace platform::win32 {

// What stands before the last backslash or slash of `path`:
// "c:\Vessik\Vessik.ini" is in "c:\Vessik", "c:\Vessik" in "c:\". A drive's
// root keeps its backslash and is its own parent; a name with neither
// separator is in the current folder, ".".
std::string ParentFolder(const std::string& path);

}  // namespace platform::win32
