#include "platform/posix/service_host/syslog_event_log.h"

#include <syslog.h>

#include <list>
#include <mutex>

namespace platform::posix {
namespace {

// syslog keeps one identifier per process and holds on to our pointer, so
// the identifiers live here for the life of the process and every entry
// passes through this one lock. This is libc's global state, not ours.
struct SyslogState {
  std::mutex mutex;
  std::list<std::string> idents;  // node-based: pointers stay valid
  const std::string* current = nullptr;
};

SyslogState& State() {
  static SyslogState state;
  return state;
}

const std::string& StableIdent(SyslogState& state, const std::string& source) {
  for (const std::string& ident : state.idents) {
    if (ident == source) return ident;
  }
  return state.idents.emplace_back(source);
}

}  // namespace

void WriteSyslogError(const std::string& source, const std::string& text) {
  SyslogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const std::string& ident = StableIdent(state, source);
  if (state.current != &ident) {
    ::openlog(ident.c_str(), LOG_PID, LOG_DAEMON);
    state.current = &ident;
  }
  ::syslog(LOG_ERR | LOG_DAEMON, "%s", text.c_str());
}

void SyslogEventLog::ReportError(const std::string& source, const std::string& text) {
  WriteSyslogError(source, text);
}

void SyslogEventLog::ReportEntry(const std::string& source, const std::string& text, const EventFields& fields) {
  if (!WriteJournalError(source, text, fields)) WriteSyslogError(source, text);
}

}  // namespace platform::posix
