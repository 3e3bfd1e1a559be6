/*
 * Carries out one installer step, chosen by the first argument, and turns its outcome into an exit
 * code. Install chains its steps through a problem text: empty means success, and the first
 * non-empty one skips the rest and goes to Failed.
 */
#include "installer/package_step.h"

#include "platform/service_names.h"
#include "platform/win32/follow/entry_job.h"
#include "platform/win32/follow/launch_records.h"
#include "platform/win32/base/handles.h"
#include "platform/win32/service_host/module_path.h"
#include "platform/win32/service_host/recovery_actions.h"
#include "platform/win32/service_host/service_image_path.h"
#include "platform/win32/service_host/windows_event_log.h"
#include "platform/win32/trust/config_folder.h"
#include "platform/win32/trust/config_install.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

// Vessik.exe, installed beside this program.
std::string InstalledService() {
  const std::string self = ExecutableModulePath();
  // Keeps the path up to and including the last backslash: "C:\App\Step.exe" gives
  // "C:\App\Vessik.exe". With no backslash, npos + 1 wraps to 0 and the bare file name is left.
  return self.substr(0, self.rfind('\\') + 1) + "Vessik.exe";
}

std::string ConfigurationFile() { return std::string(kConfigurationFolder) + "\\" + kConfigurationFileName; }

// The installer's service table has no recovery actions, so the step gives
// the service those Vessik.exe /INSTALL gives it.
std::string RestartAfterFailure() {
  const ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  // Read straight after the open, before another call can overwrite it; it counts only when the
  // manager did not open, since otherwise the next step replaces it.
  DWORD error = ::GetLastError();
  if (manager) {
    // Windows demands the start right, besides the right to change the configuration, for a
    // recovery action that restarts the service.
    const ServiceHandle service(
        ::OpenServiceA(manager.Get(), kServiceName, SERVICE_CHANGE_CONFIG | SERVICE_START));
    error = service ? SetRestartAfterFailure(service.Get(), kRestartAfterFailureSeconds) : ::GetLastError();
  }
  return error == ERROR_SUCCESS ? std::string() : texts::RecoveryActionsNotSet(kServiceName, error);
}

int Failed(const std::string& problem, std::ostream& errors) {
  errors << problem << '\n';
  WinEventLog().ReportError(kServiceName, problem);
  return 1;
}

int Install(const std::vector<std::string>& args, std::ostream& errors) {
  // The folder is secured first, so the configuration is put in place only once that has
  // succeeded.
  std::string problem = SecureConfigurationFolderStep();
  if (problem.empty()) problem = QuoteServiceImagePath(kServiceName, InstalledService());
  if (problem.empty()) problem = RestartAfterFailure();
  // An empty path counts as none given, so the installer can pass its property even when it is
  // unset.
  if (problem.empty() && args.size() > 1 && !args[1].empty()) {
    problem = ReplaceConfigurationFile(args[1], ConfigurationFile());
  }
  return problem.empty() ? 0 : Failed(problem, errors);
}

// The install is rolled back: the configuration it replaced comes back, so
// the version the rollback restores reads what it read before.
int Rollback(std::ostream& errors) {
  const DWORD error = RestorePreviousConfiguration(ConfigurationFile());
  return error == ERROR_SUCCESS ? 0 : Failed(texts::ConfigurationNotRestored(ConfigurationFile(), error), errors);
}

}  // namespace

// Switches must match exactly, letter case included, and so must the argument count: "/COMMIT"
// with a second argument falls through to the usage failure and gives 1.
int RunPackageStep(const std::vector<std::string>& args, std::ostream& errors) {
  if (!args.empty() && args.front() == "/INSTALL" && args.size() <= 2) return Install(args, errors);
  if (args.size() == 1 && args.front() == "/REMOVE") {
    ReleaseRecordedJobs(LaunchRecords(LaunchRecords::ServiceFolder(), false).All());
    return 0;
  }
  if (args.size() == 1 && args.front() == "/ROLLBACK") return Rollback(errors);
  if (args.size() == 1 && args.front() == "/COMMIT") {
    ForgetPreviousConfiguration(ConfigurationFile());
    return 0;
  }
  return Failed(texts::PackageStepUsage(), errors);
}

}  // namespace platform::win32
