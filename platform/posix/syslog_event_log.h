// Error entries in syslog (journald keeps them): error level, daemon
// facility, the entry's source as the identifier.
#pragma once

#include <string>

#include "platform/event_log.h"

namespace platform::posix {

// Writes one entry. Safe from any thread; failures are swallowed.
void WriteSyslogError(const std::string& source, const std::string& text);

class SyslogEventLog final : public EventLog {
 public:
  void ReportError(const std::string& source, const std::string& text) override;
};

}  // namespace platform::posix
