// One event-log entry per failed start, so the operator learns why a
// program does not come back without the log filling up every 30 seconds;
// and one when an entry starts failing and one when it stops.
#pragma once

#include <string>

#include "platform/event_log.h"
#include "watch_list.h"

namespace supervision {

// After a start of `entry` failed (its LastLaunch is NotCreated or
// EndedAtOnce): writes one error entry under `source` unless the entry's
// last logged failure was the same (same outcome and code). A check that
// sees the program running forgets the logged failure (ForgetLoggedFailure).
void LogLaunchFailure(tRItem& entry, platform::EventLog& log, const std::string& source);

// The program runs: its next failed start is logged whatever it is.
void ForgetLoggedFailure(tRItem& entry);

// When the entry's Status became failing, or stopped being failing, since
// the last call: writes one error entry under `source` saying so.
void LogFailingChange(tRItem& entry, platform::EventLog& log, const std::string& source);

// The entry's text: the section, the command line and the OS's error or
// how the launch ended.
std::string LaunchFailureText(const tRItem& entry);

}  // namespace supervision
