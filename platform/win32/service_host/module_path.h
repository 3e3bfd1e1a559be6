// The full path of the running executable.
#pragma once

#include <string>

namespace platform::win32 {

// GetModuleFileNameA of the executable, however long; empty if it fails.
std::string ExecutableModulePath();

}  // namespace platform::win32
