// Serving the service: the control dispatcher, the control handler and status
// reports.
#include <vector>

#include "platform/win32/service_host/scm_service_host.h"

namespace platform::win32 {

namespace {

// The service main routine the dispatcher calls gets no context pointer, so
// the routine to run is handed over through this one process-wide slot. It is
// set only while RunDispatcher runs, and a process serves a single service.
std::function<void()>* gServiceMain = nullptr;

void WINAPI ServiceMainTrampoline(DWORD /*argc*/, LPSTR* /*argv*/) {
  if (gServiceMain != nullptr) (*gServiceMain)();
}

}  // namespace

std::uint32_t WinServiceHost::RunDispatcher(const std::string& name,
                                            std::function<void()> serviceMain) {
  std::vector<char> serviceName(name.begin(), name.end());
  serviceName.push_back('\0');
  SERVICE_TABLE_ENTRYA table[] = {{serviceName.data(), &ServiceMainTrampoline}, {nullptr, nullptr}};
  gServiceMain = &serviceMain;
  const BOOL served = ::StartServiceCtrlDispatcherA(table);
  const DWORD error = served ? ERROR_SUCCESS : ::GetLastError();
  gServiceMain = nullptr;
  return error;
}

DWORD WINAPI WinServiceHost::HandleControl(DWORD control, DWORD /*eventType*/, void* /*eventData*/,
                                           void* context) {
  const ControlCallback callback = static_cast<WinServiceHost*>(context)->callback_.load();
  if (callback != nullptr) callback(control);
  return NO_ERROR;
}

std::uint32_t WinServiceHost::RegisterControlCallback(const std::string& name,
                                                      ControlCallback callback) {
  callback_.store(callback);
  const SERVICE_STATUS_HANDLE handle =
      ::RegisterServiceCtrlHandlerExA(name.c_str(), &WinServiceHost::HandleControl, this);
  if (handle == nullptr) return ::GetLastError();
  statusHandle_.store(handle);
  return ERROR_SUCCESS;
}

std::uint32_t WinServiceHost::ReportStatus(const ServiceStatusReport& report) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = static_cast<DWORD>(report.state);
  status.dwControlsAccepted = report.controlsAccepted;
  status.dwWin32ExitCode = report.win32ExitCode;
  status.dwCheckPoint = 0;
  status.dwWaitHint = report.waitHintMs;
  if (::SetServiceStatus(statusHandle_.load(), &status) == FALSE) return ::GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace platform::win32
