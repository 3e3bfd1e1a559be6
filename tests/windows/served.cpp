/*
 * Runs one service inside a process that the service control manager started. ServeTestService
 * publishes its host and stop event through globals, then runs the dispatcher, whose callback is
 * ServiceMain. That registers OnControl, reports Running and waits up to a minute; a stop control
 * sets the event, and ServiceMain reports Stopped.
 */
#include "served.h"

#include <windows.h>

#include <atomic>

#include "platform/win32/base/handles.h"
#include "platform/win32/service_host/scm_service_host.h"

namespace wintest {

namespace {

using platform::ServiceState;
using platform::ServiceStatusReport;

// The control callback gets no context, so the served test service keeps its
// host and its stop signal here; one service per process.
platform::win32::WinServiceHost* gHost = nullptr;
HANDLE gStopped = nullptr;

void Report(ServiceState state) {
  ServiceStatusReport report;
  report.state = state;
  // No stop or pause is accepted until ServiceMain has moved on from StartPending.
  report.controlsAccepted = state == ServiceState::StartPending
                                ? 0
                                : platform::kAcceptStop | platform::kAcceptPauseContinue;
  report.waitHintMs = 5000;
  gHost->ReportStatus(report);
}

std::atomic<ServiceState> gState{ServiceState::StartPending};

void OnControl(std::uint32_t code) {
  switch (code) {
    case platform::kControlPause:
      gState = ServiceState::Paused;
      break;
    case platform::kControlContinue:
      gState = ServiceState::Running;
      break;
    case platform::kControlStop:
      gState = ServiceState::StopPending;
      break;
    default:
      break;  // interrogate: the state again
  }
  Report(gState.load());
  // Set after StopPending has been reported, so the waiting ServiceMain sends Stopped after it,
  // not before.
  if (gState.load() == ServiceState::StopPending) ::SetEvent(gStopped);
}

void ServiceMain(const std::string& name) {
  if (gHost->RegisterControlCallback(name, &OnControl) != 0) return;
  Report(ServiceState::StartPending);
  gState = ServiceState::Running;
  Report(gState.load());
  ::WaitForSingleObject(gStopped, 60000);
  Report(ServiceState::Stopped);
}

}  // namespace

int ServeTestService(const std::string& name) {
  platform::win32::WinServiceHost host;
  const platform::win32::KernelHandle stopped(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // Both globals must be set before RunDispatcher, since ServiceMain and OnControl use them
  // unchecked.
  gHost = &host;
  gStopped = stopped.Get();
  const std::uint32_t error = host.RunDispatcher(name, [&name] { ServiceMain(name); });
  return static_cast<int>(error);
}

}  // namespace wintest
