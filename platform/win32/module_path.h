// The full path of the running executable and the file-name part of a path.
#pragma once

#include <string>

namespace platform::win32 {

// GetModuleFileNameA of the executable, however long; empty if it fails.
std::string ExecutableModulePath();

// The part after the last backslash (the whole text when there is none).
std::string FileNamePart(const std::string& path);

}  // namespace platform::win32
