// What the service keeps of a watch entry's current launch on disk, so that
// a restarted service adopts that launch and nothing else: the launch's job,
// its first process, the session it went into, whether the first process
// had handed over, and its processes as of their last change. The text form
// and its strict reading; free of Windows headers, so the native tests can
// table them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::win32 {

// A process by its id and creation time (FILETIME ticks), which together
// never name two processes.
struct LaunchProcess {
  std::uint32_t pid = 0;
  std::uint64_t created = 0;
  bool operator==(const LaunchProcess&) const = default;
};

struct LaunchRecord {
  // The launch's job object (launch_names.h); empty when the launch has no
  // job (the system would not nest one).
  std::string job;
  std::uint32_t session = 0;
  LaunchProcess first;
  // The first process ended with exit code 0: the launch lives while
  // anything of it runs.
  bool handedOver = false;
  // The launch's processes as of their last change, for when the job cannot
  // be opened.
  std::vector<LaunchProcess> processes;
  // The user the launch runs as, its SID string; empty in a record of an
  // older form.
  std::string user{};
  bool operator==(const LaunchRecord&) const = default;
};

// A record longer than this is no record.
inline constexpr std::size_t kLongestLaunchRecord = 64 * 1024;

// The record as lines: "vessik-launch 1", then "job=", "session=",
// "first=<pid> <created>", "handed-over=0|1", "user=<SID>" where the user
// is known, and one "process=<pid> <created>" per process, each ended by
// "\n".
std::string LaunchRecordText(const LaunchRecord& record);

// The record `text` holds, or nullopt when it is not exactly one: a missing
// or doubled field, an unknown one, a number out of range or with anything
// but digits, a user that is no SID string, a job name with a byte outside printable ASCII or a '\', a
// missing last line end, too long a text.
std::optional<LaunchRecord> ParseLaunchRecord(std::string_view text);

}  // namespace platform::win32
