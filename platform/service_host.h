// The service host: the OS's service control manager (Windows) or systemd
// (Linux) as the service framework sees it. Status reports, the control
// dispatcher, registration and removal, and the operator's message boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Values as the Windows service control manager numbers them.
enum class ServiceState : std::uint32_t {
  Stopped = 1,
  StartPending = 2,
  StopPending = 3,
  Running = 4,
  ContinuePending = 5,
  PausePending = 6,
  Paused = 7,
};

enum ServiceControlCode : std::uint32_t {
  kControlStop = 1,
  kControlPause = 2,
  kControlContinue = 3,
  kControlInterrogate = 4,
  kControlShutdown = 5,
};

// Controls a report can say are accepted (Windows SERVICE_ACCEPT_* bits).
enum AcceptedControl : std::uint32_t {
  kAcceptStop = 0x1,
  kAcceptPauseContinue = 0x2,
  kAcceptShutdown = 0x4,
};

struct ServiceStatusReport {
  ServiceState state = ServiceState::Stopped;
  std::uint32_t controlsAccepted = 0;
  std::uint32_t win32ExitCode = 0;
  std::uint32_t waitHintMs = 0;
};

// What "/INSTALL" registers.
struct ServiceRegistration {
  std::string name;
  std::string displayName;
  std::string binaryPath;  // already quoted as it is to be stored
  bool ownProcess = true;
  bool interactive = false;
  bool autoStart = true;
  bool normalErrorControl = true;
  std::string loadGroup;
  std::vector<std::string> dependencies;
  std::string account;   // empty: local system
  std::string password;
  // Seconds after which the service manager starts the service again when
  // its process ended without the service stopping (a crash, a kill); 0 for
  // no restart. systemd's unit says it in its own text (Restart=on-failure).
  std::uint32_t restartAfterFailureSeconds = 0;
  // The sources the service writes its log entries under. A log that looks
  // an entry's text up by source (Windows) is told to find it in the
  // service's program; they are removed with the service.
  std::vector<std::string> eventSources;
};

// Outcome of a registration change.
struct HostResult {
  enum class Kind {
    Ok,
    ManagerUnavailable,  // the manager itself could not be opened
    Failed,              // the manager refused the change for the service
  } kind = Kind::Ok;
  std::uint32_t errorCode = 0;  // the OS error code; 0 when the OS gave none
};

// A step "/INSTALL" takes once the manager is open and before the service is
// registered: false when it failed, which fails the install (Failed, code 0)
// with nothing registered. The step keeps its own reason for the operator.
using InstallStep = std::function<bool()>;

// Called by the host with each control code; must only post and return.
using ControlCallback = void (*)(std::uint32_t code);

class ServiceHost {
 public:
  virtual ~ServiceHost() = default;

  // Serves the service: hands the one-entry service table named `name` to the
  // manager and returns when the manager is done with it. `serviceMain` runs
  // on a thread the host provides. Returns 0, or the OS error code when the
  // dispatcher could not start (for instance when not started by the manager).
  virtual std::uint32_t RunDispatcher(const std::string& name,
                                      std::function<void()> serviceMain) = 0;
  // Registers the control callback for the service being served. Returns 0 or
  // the OS error code.
  virtual std::uint32_t RegisterControlCallback(const std::string& name,
                                                ControlCallback callback) = 0;
  // Returns 0 or the OS error code.
  virtual std::uint32_t ReportStatus(const ServiceStatusReport& report) = 0;
  // Tells the manager the service still checks, once per tick handled, so
  // that a manager which watches for that (systemd's WatchdogSec=) restarts
  // a service whose checks stopped. Never waits; a manager without such a
  // watch (Windows) is told nothing.
  virtual void ReportAlive() {}

  // Opens the manager, runs `beforeRegistering` (when set), then registers.
  // A registration the manager took only in part is removed again.
  virtual HostResult Install(const ServiceRegistration& registration,
                             const InstallStep& beforeRegistering) = 0;
  // Removes the service `registration.name` and its event sources.
  virtual HostResult Uninstall(const ServiceRegistration& registration) = 0;

  // The system's text for an OS error code (untrimmed), empty if it has none.
  virtual std::string SystemErrorText(std::uint32_t code) = 0;
  // Full path of the running executable.
  virtual std::string ExecutablePath() = 0;

  // A box with one "OK" button (or its stand-in on a platform without one),
  // returning when the operator has dismissed it.
  virtual void ShowMessage(const std::string& title, const std::string& text, bool isError) = 0;
  // The run time's report of an error that nothing handled.
  virtual void ReportUnhandledError(const std::string& text) = 0;
};

}  // namespace platform
