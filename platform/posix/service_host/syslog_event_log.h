// Error entries in syslog (journald keeps them): error level, daemon
// facility, the entry's source as the identifier. An entry with fields goes
// to the journal with them (MESSAGE_ID, VESSIK_SECTION, VESSIK_PROGRAM), and
// to syslog where there is no journal.
#pragma once

#include <string>

#include "platform/event_log.h"

namespace platform::posix {

// Writes one entry. Safe from any thread; failures are swallowed.
void WriteSyslogError(const std::string& source, const std::string& text);

class SyslogEventLog final : public EventLog {
 public:
  void ReportError(const std::string& source, const std::string& text) override;
  void ReportEntry(const std::string& source, const std::string& text, const EventFields& fields) override;
};

// Sends one error entry with `fields` to the journal; false when there is
// no journal (libsystemd or journald missing) or it refused the entry.
bool WriteJournalError(const std::string& source, const std::string& text, const EventFields& fields);

}  // namespace platform::posix
