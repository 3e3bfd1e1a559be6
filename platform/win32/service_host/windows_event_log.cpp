/*
 * Writes an error text as one event log entry, under a lock that covers both the handle lookup and
 * the write.
 */
#include "platform/win32/service_host/windows_event_log.h"

namespace platform::win32 {

void WinEventLog::ReportError(const std::string& source, const std::string& text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto found = sources_.find(source);
  if (found == sources_.end()) {
    EventSource opened(::RegisterEventSourceA(nullptr, source.c_str()));
    if (!opened) return;  // tried again with the next entry
    // Only a handle that opened gets into the map, so a source found there needs no further check.
    found = sources_.emplace(source, std::move(opened)).first;
  }
  // The count of 1 passed below must match this array's length.
  const char* strings[] = {text.c_str()};
  ::ReportEventA(found->second.Get(), EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
}

}  // namespace platform::win32
