// What systemd is told of each status report.
#pragma once

#include <string>

#include "platform/service_host.h"

namespace platform::posix {

// The state's name as STATUS= shows it: "start pending", "running", ...
const char* StateName(ServiceState state);

// "STATUS=<name>", with READY=1 on the first report of running (`readySent`
// records that it went out) and STOPPING=1 on the state a stop or shutdown
// request reports as it is taken up.
std::string NotifyMessage(ServiceState state, bool& readySent);

}  // namespace platform::posix
