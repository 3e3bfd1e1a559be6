/*
 * Builds the text systemd receives for a service state and decides from the watchdog variables
 * whether keep-alives are due. It sends nothing itself; the caller keeps the readySent flag
 * between reports.
 */
#include "platform/posix/service_host/notify_message.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/control_requests.h"

namespace platform::posix {

const char* StateName(ServiceState state) {
  switch (state) {
    case ServiceState::Stopped: return "stopped";
    case ServiceState::StartPending: return "start pending";
    case ServiceState::StopPending: return "stop pending";
    case ServiceState::Running: return "running";
    case ServiceState::ContinuePending: return "continue pending";
    case ServiceState::PausePending: return "pause pending";
    case ServiceState::Paused: return "paused";
  }
  // Reached only by a value outside the enumeration.
  return "unknown";
}

namespace {

// A whole decimal number and nothing else.
template <typename Number>
bool ParsedWhole(const char* text, Number& number) {
  if (text == nullptr) return false;
  const char* end = text + std::strlen(text);
  const auto [last, error] = std::from_chars(text, end, number);
  // The parse must end at the terminator: "30" passes, while "30s", " 30" and an empty string
  // fail.
  return error == std::errc() && last == end && last != text;
}

}  // namespace

bool KeepAliveWanted(const char* watchdogUsec, const char* watchdogPid, pid_t self) {
  std::uint64_t usec = 0;
  if (!ParsedWhole(watchdogUsec, usec) || usec == 0) return false;
  if (watchdogPid == nullptr) return true;
  pid_t pid = 0;
  // A pid that is set but malformed counts as another process's, so no keep-alive is wanted.
  return ParsedWhole(watchdogPid, pid) && pid == self;
}

std::string NotifyMessage(ServiceState state, bool& readySent) {
  std::string message = std::string("STATUS=") + StateName(state);
  // The first running report gives "STATUS=running" and "READY=1" on two lines; after a pause and
  // continue, only the status line is sent.
  if (state == ServiceState::Running && !readySent) {
    message += "\nREADY=1";
    readySent = true;
  }
  if (IsStoppingState(state)) message += "\nSTOPPING=1";
  return message;
}

}  // namespace platform::posix
