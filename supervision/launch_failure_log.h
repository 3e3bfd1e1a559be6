// One event-log entry per failed launch, so the operator learns why a
// program does not come back without the log filling up every 30 seconds.
#pragma once

#include <string>

#include "platform/event_log.h"
#include "watch_list.h"

namespace supervision {

// After a launch of `entry` (its LastLaunch set): writes one error entry
// under `source` when nothing was created and the entry's last logged
// failure had another error (or there was none since it last started);
// a launch that created forgets the logged error.
void LogLaunchFailure(tRItem& entry, platform::EventLog& log, const std::string& source);

// The entry's text: the section, the command line and the OS's error.
std::string LaunchFailureText(const tRItem& entry);

}  // namespace supervision
