/*
 * Loads the service's status file and turns its JSON into plain structs. ReadWholeFile delivers
 * the bytes, ReadServiceView parses them and checks the version before it takes any other field,
 * and EntryOf converts one element of the entries array. A file that cannot be read gives nullopt,
 * while a text of the wrong shape gives a view marked unreadable. UtcText stands apart and formats
 * a count of seconds.
 */
#include "service_view.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "json_value.h"
#include "supervision/entry_status.h"
#include "supervision/status_json.h"

namespace check {
namespace {

// A status file larger than this is not one the service wrote.
constexpr std::streamsize kMaxStatusBytes = 4 * 1024 * 1024;

EntryView EntryOf(const JsonValue& e) {
  EntryView view;
  view.name = e.Member("name").text;
  view.state = e.Member("state").text;
  view.runningBy = e.Member("runningBy").text;
  view.pid = static_cast<std::uint32_t>(e.Member("pid").number);
  view.missedChecks = e.Member("missedChecks").number;
  view.missingSince = e.Member("missingSince").number;
  view.launches = e.Member("launches").number;
  const JsonValue& last = e.Member("lastLaunch");
  view.lastResult = last.Member("result").text;
  view.lastAt = last.Member("at").number;
  view.lastErrorText = last.Member("osErrorText").text;
  const JsonValue& end = last.Member("end");
  view.lastEnd.how = supervision::LaunchEndOfWord(end.Member("how").text);
  view.lastEnd.code = static_cast<std::uint32_t>(end.Member("code").number);
  view.lastEnd.leftBehind = static_cast<std::uint32_t>(end.Member("leftBehind").number);
  view.failing = e.Member("failing").boolean;
  return view;
}

}  // namespace

ServiceView ReadServiceView(const std::string& path, const std::string& text) {
  ServiceView view;
  view.path = path;
  const std::optional<JsonValue> root = ParseJson(text);
  // Fields of another version could mean something else, so none is taken. The path is already set
  // by now, which lets a message name the file.
  if (!root || root->Member("version").number != supervision::kStatusVersion) {
    view.readable = false;
    return view;
  }
  const JsonValue& service = root->Member("service");
  view.running = service.Member("running").boolean;
  view.pid = static_cast<std::uint32_t>(service.Member("pid").number);
  view.startedAt = service.Member("startedAt").number;
  // Tolerant of where a writer puts the heartbeat, and of a file without it.
  view.lastCheck = service.Member("lastCheck").number;
  // 0 stands for "none" here, so the top level is asked only when the service object gave no
  // heartbeat.
  if (view.lastCheck == 0) view.lastCheck = root->Member("lastCheck").number;
  for (const JsonValue& entry : root->Member("entries").items) view.entries.push_back(EntryOf(entry));
  return view;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  char buffer[4096];
  std::streamsize total = 0;
  // The last block usually comes up short, which makes read fail although it delivered bytes;
  // gcount catches those. A file of 5000 bytes gives 4096, then 904 with a failed read, then 0,
  // which ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    total += in.gcount();
    // The limit is applied while reading, so memory stays bounded; exactly 4 MiB still passes.
    if (total > kMaxStatusBytes) return std::nullopt;
    text.write(buffer, in.gcount());
  }
  return text.str();
}

std::string UtcText(std::int64_t seconds) {
  const std::chrono::sys_seconds at{std::chrono::seconds(seconds)};
  // floor rounds towards the past, so the time of day is not negative even before 1970. 90061
  // gives day 1 and 3661 s left, shown as 1970-01-02 01:01:01 UTC; -1 gives 1969-12-31 23:59:59
  // UTC.
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(at - day);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld UTC", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long>(time.seconds().count()));
  return text;
}

}  // namespace check
