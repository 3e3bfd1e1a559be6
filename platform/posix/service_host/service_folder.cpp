// The service's current folder on Linux.
#include "platform/service_folder.h"

#include <unistd.h>

namespace platform {

// systemd starts a system service in "/" unless its unit says otherwise,
// and the unit "/INSTALL" writes does not.
std::string ServiceCurrentFolder() { return "/"; }

bool EnterFolder(const std::string& folder) { return !folder.empty() && ::chdir(folder.c_str()) == 0; }

}  // namespace platform
