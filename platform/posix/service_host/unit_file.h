// The systemd unit that "/INSTALL" writes.
#pragma once

#include <string>

#include "platform/service_host.h"

namespace platform::posix {

// The unit's text: the display name as description, a notify-type service
// started from the executable's path, stopping only the service's own
// process (the users' programs keep running), wanted by multi-user.target.
std::string UnitFileText(const ServiceRegistration& registration);

// `path` as the program of an ExecStart= line: in double quotes, with the
// characters systemd would otherwise interpret there escaped.
std::string QuoteForExecStart(const std::string& path);

}  // namespace platform::posix
