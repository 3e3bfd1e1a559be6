// The environment a program started for the console user gets, built from
// scratch: nothing of the service's own environment is passed on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/console/console_user.h"

namespace platform::posix {

// The search path of launched programs and of a program token without '/'.
extern const char* const kLaunchPath;

// "NAME=value" strings: HOME, USER, LOGNAME, SHELL, PATH, the XDG_SESSION_*
// and XDG_SEAT values, DISPLAY for X11; XDG_RUNTIME_DIR, WAYLAND_DISPLAY,
// XAUTHORITY and DBUS_SESSION_BUS_ADDRESS only when the user's own runtime
// folder under `runtimeBase` (normally /run/user) holds them.
std::vector<std::string> LaunchEnvironment(const ConsoleUser& user, const std::string& runtimeBase);

// Adds the watchdog protocol's NOTIFY_SOCKET (`socketPath`) and
// WATCHDOG_USEC (`hangSeconds` in microseconds); WATCHDOG_PID is added by
// the process that runs the program (detached_launch.h).
void AddWatchdogEnvironment(std::vector<std::string>& env, const std::string& socketPath,
                            std::uint32_t hangSeconds);

}  // namespace platform::posix
