// The current folder the service runs in, for a tool that must resolve
// relative program paths and bare names as the service does. Implemented
// once per OS.
#pragma once

#include <string>

namespace platform {

// Windows: the system folder (GetSystemDirectory), where the service control
// manager starts a service. Linux: "/", where systemd starts one. Empty when
// it cannot be told.
std::string ServiceCurrentFolder();

// Makes `folder` this process's current folder; false when it cannot.
bool EnterFolder(const std::string& folder);

}  // namespace platform
