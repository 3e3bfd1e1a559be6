// Error entries in the system's event log (Windows event log, syslog on Linux).
#pragma once

#include <string>

namespace platform {

class EventLog {
 public:
  virtual ~EventLog() = default;
  // Writes one error entry with `text` as its single string under `source`.
  // Each source is opened on its first entry. Failures are swallowed: there is
  // nowhere else to report them.
  virtual void ReportError(const std::string& source, const std::string& text) = 0;
};

}  // namespace platform
