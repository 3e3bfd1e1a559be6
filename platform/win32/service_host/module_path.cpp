#include "platform/win32/service_host/module_path.h"

#include <windows.h>

namespace platform::win32 {

std::string ExecutableModulePath() {
  // GetModuleFileNameA truncates silently when the buffer is too small, so
  // grow it until the result leaves room to spare.
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), size);
    if (length == 0) return {};
    if (length < size - 1) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}


}  // namespace platform::win32
