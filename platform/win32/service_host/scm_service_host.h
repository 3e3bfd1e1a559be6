// The service host over the Windows service control manager.
#pragma once

#include <windows.h>

#include <atomic>

#include "platform/service_host.h"

namespace platform::win32 {

class WinServiceHost final : public ServiceHost {
 public:
  // Returns ERROR_FAILED_SERVICE_CONTROLLER_CONNECT when the process was not
  // started by the service control manager.
  std::uint32_t RunDispatcher(const std::string& name, std::function<void()> serviceMain) override;
  std::uint32_t RegisterControlCallback(const std::string& name, ControlCallback callback) override;
  std::uint32_t ReportStatus(const ServiceStatusReport& report) override;

  HostResult Install(const ServiceRegistration& registration,
                     const InstallStep& beforeRegistering) override;
  HostResult Uninstall(const ServiceRegistration& registration) override;

  std::string SystemErrorText(std::uint32_t code) override;
  std::string ExecutablePath() override;
  void ShowMessage(const std::string& title, const std::string& text, bool isError) override;
  void ReportUnhandledError(const std::string& text) override;

 private:
  static DWORD WINAPI HandleControl(DWORD control, DWORD eventType, void* eventData, void* context);

  // Set before the handler is registered, then read on the dispatcher thread.
  std::atomic<ControlCallback> callback_{nullptr};
  // Written on the service main thread, read by whichever thread reports.
  std::atomic<SERVICE_STATUS_HANDLE> statusHandle_{nullptr};
};

}  // namespace platform::win32
