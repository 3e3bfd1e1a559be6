// What systemd is told of each status report.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/service_host.h"

namespace platform::posix {

// The state's name as STATUS= shows it: "start pending", "running", ...
const char* StateName(ServiceState state);

// "STATUS=<name>", with READY=1 on the first report of running (`readySent`
// records that it went out) and STOPPING=1 on the state a stop or shutdown
// request reports as it is taken up.
std::string NotifyMessage(ServiceState state, bool& readySent);

// The keep-alive systemd's watchdog waits for.
inline constexpr const char* kKeepAliveMessage = "WATCHDOG=1";

// Whether systemd watches this process (sd_watchdog_enabled(3)): from
// $WATCHDOG_USEC, a positive number of microseconds, and $WATCHDOG_PID,
// absent or `self`. Either may be null (not set).
bool KeepAliveWanted(const char* watchdogUsec, const char* watchdogPid, pid_t self);

}  // namespace platform::posix
