#include "installer/package_step.h"

#include "platform/service_names.h"
#include "platform/win32/follow/entry_job.h"
#include "platform/win32/follow/launch_records.h"
#include "platform/win32/service_host/module_path.h"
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
  return self.substr(0, self.rfind('\\') + 1) + "Vessik.exe";
}

int Install(const std::vector<std::string>& args, std::ostream& errors) {
  std::string problem = SecureConfigurationFolderStep();
  if (problem.empty()) problem = QuoteServiceImagePath(kServiceName, InstalledService());
  if (problem.empty() && args.size() > 1 && !args[1].empty()) {
    problem = ReplaceConfigurationFile(args[1], std::string(kConfigurationFolder) + "\\" + kConfigurationFileName);
  }
  if (problem.empty()) return 0;
  errors << problem << '\n';
  WinEventLog().ReportError(kServiceName, problem);
  return 1;
}

}  // namespace

int RunPackageStep(const std::vector<std::string>& args, std::ostream& errors) {
  if (!args.empty() && args.front() == "/INSTALL" && args.size() <= 2) return Install(args, errors);
  if (args.size() == 1 && args.front() == "/REMOVE") {
    ReleaseRecordedJobs(LaunchRecords(LaunchRecords::ServiceFolder(), false).All());
    return 0;
  }
  const std::string problem = texts::PackageStepUsage();
  errors << problem << '\n';
  WinEventLog().ReportError(kServiceName, problem);
  return 1;
}

}  // namespace platform::win32
