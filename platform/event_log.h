// Error entries kept where the system keeps them for an operator: the
// Windows event log, the journal or syslog on Linux. Implemented once per OS.
#pragma once

#include <string>

namespace platform {

// What a log that indexes entries (the Linux journal) can filter and count
// an entry by, beside its text.
struct EventFields {
  const char* messageId = "";  // 32 lower-case hex digits, fixed per kind of entry
  std::string section;         // the watch entry's name; empty for the whole service
  std::string program;         // the watch entry's command line
};

class EventLog {
 public:
  virtual ~EventLog() = default;
  // Writes one error entry with `text` as its single string under `source`.
  // Each source is opened on its first entry. Failures are swallowed: there is
  // nowhere else to report them.
  virtual void ReportError(const std::string& source, const std::string& text) = 0;
  // The same entry with `fields`, for a log that keeps them; the others
  // write the text alone, as ReportError does.
  virtual void ReportEntry(const std::string& source, const std::string& text, const EventFields& fields) {
    static_cast<void>(fields);
    ReportError(source, text);
  }
};

}  // namespace platform
