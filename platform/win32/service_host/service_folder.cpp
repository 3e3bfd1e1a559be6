// The service's current folder on Windows.
#include "platform/service_folder.h"

#include <windows.h>

namespace platform {

// The service control manager starts every service in the system folder.
std::string ServiceCurrentFolder() {
  char folder[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemDirectoryA(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) return std::string();
  return std::string(folder, length);
}

bool EnterFolder(const std::string& folder) {
  return !folder.empty() && ::SetCurrentDirectoryA(folder.c_str()) != FALSE;
}

}  // namespace platform
