// The service host on Linux: systemd. Status reports go out through the
// notification protocol, control requests come as signals, "/INSTALL" writes
// and enables a unit, and the operator's texts go to standard output and
// error.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/posix/base/scoped_fd.h"
#include "platform/service_host.h"

namespace platform::posix {

struct SystemdPaths {
  std::string unitDirectory = "/etc/systemd/system";
  std::string systemctl = "systemctl";
  // There only while systemd runs as the service manager (sd_booted(3)).
  std::string runningMarker = "/run/systemd/system";
};

class SystemdHost final : public ServiceHost {
 public:
  // Blocks the control signals in the calling thread: make the host before
  // any other thread starts (see control_signals.h). Tests may point the
  // unit folder and systemctl elsewhere.
  explicit SystemdHost(SystemdPaths paths = {});

  // Runs `serviceMain` on a thread of its own and, on the calling thread,
  // turns each control signal into a call of the registered callback, until
  // `serviceMain` has returned. Runs in the foreground whether or not
  // systemd started the process.
  std::uint32_t RunDispatcher(const std::string& name, std::function<void()> serviceMain) override;
  std::uint32_t RegisterControlCallback(const std::string& name, ControlCallback callback) override;
  // Not under systemd (no NOTIFY_SOCKET) the report is skipped and succeeds.
  std::uint32_t ReportStatus(const ServiceStatusReport& report) override;
  // "WATCHDOG=1", when systemd watches the service (the unit's WatchdogSec=
  // sets $WATCHDOG_USEC); skipped when its queue is full.
  void ReportAlive() override;

  // Writes <name>.service (an existing one is the error EEXIST) and enables
  // it. A folder the caller may not write is ManagerUnavailable; a program
  // path that is not absolute (its own path could not be read, as in a
  // chroot without /proc) is the error ENOENT, and nothing is written.
  HostResult Install(const ServiceRegistration& registration,
                     const InstallStep& beforeRegistering) override;
  // Disables and removes the unit, then has a running systemd reload so that
  // it forgets the unit; a running service keeps running.
  HostResult Uninstall(const ServiceRegistration& registration) override;

  std::string SystemErrorText(std::uint32_t code) override;
  std::string ExecutablePath() override;
  void ShowMessage(const std::string& title, const std::string& text, bool isError) override;
  void ReportUnhandledError(const std::string& text) override;

 private:
  void PumpSignals(int signalFd, const std::atomic<bool>& mainEnded);
  void Wake();
  std::string UnitPath(const std::string& name) const;
  HostResult Systemctl(const char* verb, const std::string& name) const;
  void ReloadRunningSystemd() const;

  SystemdPaths paths_;
  ScopedFd wake_;  // eventfd: a callback was registered or the main routine ended
  std::atomic<ControlCallback> callback_{nullptr};
  std::mutex notifyMutex_;
  bool readySent_ = false;
};

// The path of the running executable (/proc/self/exe); empty when unreadable.
std::string OwnExecutablePath();

}  // namespace platform::posix
