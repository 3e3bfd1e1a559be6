/*
 * Turns a launch record into lines of text and back. The writer puts the fields in a fixed order;
 * the parser checks size, last line end and header, then hands each line to one function that
 * fills the record and marks the single fields it has met. The first bad line ends the reading
 * with no record, so a half-filled one never reaches the caller. A key added to the writer must be
 * added to the reader too, since an unknown one spoils the whole record.
 */
#include "platform/win32/follow/launch_record.h"

#include <limits>

#include "platform/win32/base/sid_text.h"

namespace platform::win32 {
namespace {

constexpr std::string_view kHeader = "vessik-launch 1";

std::string ProcessText(const LaunchProcess& process) {
  return std::to_string(process.pid) + " " + std::to_string(process.created);
}

// Digits only, no sign or blank, within `largest`.
std::optional<std::uint64_t> Number(std::string_view text, std::uint64_t largest) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits; a longer text is refused even
  // when zeros pad it.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so `value` cannot wrap. With `largest` 4294967295 and `value`
    // 429496729, the digit 5 gives a limit of 429496729 and passes; 6 gives 429496728 and is
    // refused.
    if (value > (largest - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<LaunchProcess> Process(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const auto pid = Number(text.substr(0, blank), std::numeric_limits<std::uint32_t>::max());
  // A second blank falls into this part, where Number refuses it: "12 34 5" is no process.
  const auto created = Number(text.substr(blank + 1), std::numeric_limits<std::uint64_t>::max());
  if (!pid || !created) return std::nullopt;
  return LaunchProcess{static_cast<std::uint32_t>(*pid), *created};
}

// Empty text passes, because a launch without a job is written as "job=" and must read back.
bool IsJobName(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || byte == '\\') return false;
  }
  return true;
}

// Which of the single fields were read.
struct Seen {
  bool job = false, session = false, first = false, handedOver = false, user = false;
};

// Reads one "key=value" line into `record`; false when it is not one of the
// record's fields, or a single field comes twice.
bool ReadField(std::string_view key, std::string_view value, LaunchRecord& record, Seen& seen) {
  if (key == "process") {
    const auto process = Process(value);
    if (process) record.processes.push_back(*process);
    return process.has_value();
  }
  if (key == "job" && !seen.job && IsJobName(value)) {
    record.job = std::string(value);
    return seen.job = true;
  }
  if (key == "session" && !seen.session) {
    const auto session = Number(value, std::numeric_limits<std::uint32_t>::max());
    // A bad number leaves 0 here, but the false returned below makes the parser drop the record.
    record.session = static_cast<std::uint32_t>(session.value_or(0));
    return seen.session = session.has_value();
  }
  if (key == "first" && !seen.first) {
    const auto first = Process(value);
    record.first = first.value_or(LaunchProcess{});
    return seen.first = first.has_value();
  }
  if (key == "user" && !seen.user && IsSidText(value)) {
    record.user = std::string(value);
    return seen.user = true;
  }
  if (key == "handed-over" && !seen.handedOver && (value == "0" || value == "1")) {
    record.handedOver = value == "1";
    return seen.handedOver = true;
  }
  return false;
}

}  // namespace

std::string LaunchRecordText(const LaunchRecord& record) {
  std::string text(kHeader);
  text += "\njob=" + record.job + "\nsession=" + std::to_string(record.session) +
          "\nfirst=" + ProcessText(record.first) + "\nhanded-over=" + (record.handedOver ? "1" : "0") + "\n";
  if (!record.user.empty()) text += "user=" + record.user + "\n";
  for (const LaunchProcess& process : record.processes) text += "process=" + ProcessText(process) + "\n";
  return text;
}

std::optional<LaunchRecord> ParseLaunchRecord(std::string_view text) {
  if (text.size() > kLongestLaunchRecord || text.empty() || text.back() != '\n') return std::nullopt;
  const std::size_t headerEnd = text.find('\n');
  if (text.substr(0, headerEnd) != kHeader) return std::nullopt;
  LaunchRecord record;
  Seen seen;
  for (std::size_t at = headerEnd + 1; at < text.size();) {
    // Always finds one: the text ends in '\n' and `at` is still inside it.
    const std::size_t end = text.find('\n', at);
    const std::string_view line = text.substr(at, end - at);
    // Only the first '=' splits, so a job name that holds '=' comes back whole.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    if (!ReadField(line.substr(0, equals), line.substr(equals + 1), record, seen)) return std::nullopt;
    at = end + 1;
  }
  // The fields may come in any order, but these four must be there; a header alone fails here.
  // `user` is not asked for, as the writer leaves it out when empty.
  if (!seen.job || !seen.session || !seen.first || !seen.handedOver) return std::nullopt;
  return record;
}

}  // namespace platform::win32
