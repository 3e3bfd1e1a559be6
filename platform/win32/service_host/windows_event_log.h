// Error entries in the Windows event log. Each source is registered on its
// first entry and kept until the object goes.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/event_log.h"
#include "platform/win32/base/handles.h"

namespace platform::win32 {

class WinEventLog final : public EventLog {
 public:
  void ReportError(const std::string& source, const std::string& text) override;

 private:
  // Entries come from the service thread and from ticks on the main thread.
  std::mutex mutex_;
  std::map<std::string, EventSource> sources_;
};

}  // namespace platform::win32
