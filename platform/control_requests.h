// The control requests the service answers, as one table: the code the host
// delivers, the name a failure entry gives it, the control bit a status report
// sets to accept it, the states reported while it is handled, and the module
// handler it runs. The framework's service thread handles every request from
// this table alone; the Linux host reads it to tell systemd when the service
// is stopping.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/service_host.h"

namespace platform {

// The module handler a request runs.
enum class ControlHandler { None, OnStop, OnPause, OnContinue, OnShutdown };

// Whether a request ends the service thread's work.
enum class ControlEnds {
  Never,
  WhenAgreed,  // once its handler has agreed
  Always,      // before its handler runs, whatever the handler does
};

struct ControlRequest {
  std::uint32_t code;
  // As "Service failed on %s: %s" names the request.
  const char* name;
  // The bit a status report sets while the request is accepted; 0 for a
  // request every report accepts.
  std::uint32_t acceptedBy;
  // Reported when the request is taken up; none: the current state again.
  std::optional<ServiceState> pending;
  // Reported once the handler has agreed; none: nothing more.
  std::optional<ServiceState> agreed;
  ControlHandler handler;
  ControlEnds ends;
  // After an agreed request the service thread waits for the next one.
  bool suspends;
};

inline constexpr std::array<ControlRequest, 5> kControlRequests{{
    {kControlStop, "stop", kAcceptStop, ServiceState::StopPending, std::nullopt,
     ControlHandler::OnStop, ControlEnds::WhenAgreed, false},
    {kControlPause, "pause", kAcceptPauseContinue, ServiceState::PausePending, ServiceState::Paused,
     ControlHandler::OnPause, ControlEnds::Never, true},
    {kControlContinue, "continue", kAcceptPauseContinue, ServiceState::ContinuePending,
     ServiceState::Running, ControlHandler::OnContinue, ControlEnds::Never, false},
    {kControlInterrogate, "interrogate", 0, std::nullopt, std::nullopt, ControlHandler::None,
     ControlEnds::Never, false},
    {kControlShutdown, "shutdown", kAcceptShutdown, ServiceState::StopPending, std::nullopt,
     ControlHandler::OnShutdown, ControlEnds::Always, false},
}};

// The row of `code`; nullptr for a code the service accepts and ignores.
constexpr const ControlRequest* FindControlRequest(std::uint32_t code) {
  for (const ControlRequest& request : kControlRequests) {
    if (request.code == code) return &request;
  }
  return nullptr;
}

// True when the table has a row for `code`. Compares codes only, so it is a
// constant expression under the sanitizers too, which make the address of a
// row no constant.
constexpr bool IsControlRequest(std::uint32_t code) {
  for (const ControlRequest& request : kControlRequests) {
    if (request.code == code) return true;
  }
  return false;
}

// True when `state` is what a request that ends the service reports as it is
// taken up.
constexpr bool IsStoppingState(ServiceState state) {
  for (const ControlRequest& request : kControlRequests) {
    if (request.ends != ControlEnds::Never && request.pending == state) return true;
  }
  return false;
}

}  // namespace platform
