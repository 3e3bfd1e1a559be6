// The service's own view, as its status file tells it: whether it runs, and
// per entry its state, launches, last launch and whether it keeps failing.
// The check shows it beside what it finds itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_session.h"

namespace check {

struct EntryView {
  std::string name;
  std::string state;      // "running", "missing", "waiting", "unchecked"
  std::string runningBy;  // "launch", "other" or empty
  std::uint32_t pid = 0;
  std::int64_t missedChecks = 0;
  std::int64_t missingSince = 0;  // 0: not missing
  std::int64_t launches = 0;
  // "created", "not-created", "nobody-at-console", "ended-at-once" or empty
  std::string lastResult;
  std::int64_t lastAt = 0;
  std::string lastErrorText;
  platform::LaunchEnd lastEnd{};  // "ended-at-once": how
  bool failing = false;
};

struct ServiceView {
  std::string path;          // where the status file was read
  bool readable = true;      // false: it is there but not in a shape this check knows
  bool running = false;      // it says so and its process still runs
  std::uint32_t pid = 0;
  std::int64_t startedAt = 0;
  // The end of the service's last check (its heartbeat); 0 when the file
  // has none (a service that does not write it).
  std::int64_t lastCheck = 0;
  std::vector<EntryView> entries;
};

// The view in `text`, read from `path`; a text that is not the status file's
// JSON of a known version gives a view that is not readable.
ServiceView ReadServiceView(const std::string& path, const std::string& text);

// The contents of the file at `path`, or nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// A time as "YYYY-MM-DD hh:mm:ss UTC".
std::string UtcText(std::int64_t seconds);

}  // namespace check
