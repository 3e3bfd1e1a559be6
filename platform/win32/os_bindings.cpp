// The Windows bindings bundled for the program entry.
#include "platform/os_bindings.h"

#include "platform/service_names.h"
#include "platform/text.h"
#include "platform/win32/base/beep_sound.h"
#include "platform/win32/base/system_ansi_code_page.h"
#include "platform/win32/console/hung_app_window_probe.h"
#include "platform/win32/console/wts_console_session.h"
#include "platform/win32/processes/canonical_program_files.h"
#include "platform/win32/processes/token_process_owners.h"
#include "platform/win32/processes/process_visibility.h"
#include "platform/win32/processes/toolhelp_process_table.h"
#include "platform/win32/profile/candidate_profile.h"
#include "platform/win32/service_host/module_path.h"
#include "platform/win32/service_host/program_data_published_files.h"
#include "platform/win32/service_host/scm_service_host.h"
#include "platform/win32/service_host/windows_event_log.h"
#include "platform/win32/trust/config_folder.h"
#include "platform/win32/trust/trusted_profile.h"

namespace platform {
namespace {

// The window probe with the agent installed beside this executable; a
// looking tool's only describes.
std::unique_ptr<WindowProbe> AgentBesideExecutable(bool startsAgent) {
  win32::AgentLaunching launching;
  const std::string self = win32::ExecutableModulePath();
  if (!self.empty()) {
    // Cutting the file name's length off the end keeps the folder with its closing backslash, so
    // the agent's name can be appended directly: C:\App\svc.exe has 14 characters, less 7 for
    // svc.exe leaves C:\App\. If the executable's path came back empty, agentPath keeps its
    // default instead of becoming a bare file name.
    launching.agentPath = self.substr(0, self.size() - FileNameAfter(self, "\\").size()) + win32::kAgentFileName;
  }
  launching.startsAgent = startsAgent;
  return std::make_unique<win32::HungAppWindowProbe>(std::move(launching));
}

// What the service and a looking tool share; only the service keeps launch
// records, a looking tool reads them.
void AddSharedBindings(OsBindings& os, bool keepsLaunches) {
  os.executableFileName = FileNameAfter(win32::ExecutableModulePath(), "\\");
  os.processes = std::make_unique<win32::WinProcessTable>();
  os.eventLog = std::make_unique<win32::WinEventLog>();
  win32::LaunchKeeping keeping;
  keeping.writesRecords = keepsLaunches;
  // The event log and the executable's name must be set before this line, because the console
  // session is built from both. The log lives on the heap, so its address does not change when the
  // finished OsBindings is handed to the caller.
  os.console = std::make_unique<win32::WinConsoleSession>(*os.eventLog, os.executableFileName, keeping);
  os.programFiles = std::make_unique<win32::WinProgramFiles>();
  os.commandLineStyle = CommandLineStyle::Windows;
  os.ansiCodePage = std::make_unique<win32::WinAnsiCodePage>();
  os.publishedFiles = std::make_unique<win32::WinPublishedFiles>();
  os.openProfile = &win32::OpenTrustedProfile;
  os.configurationPath = std::string(win32::kConfigurationFolder) + "\\" + kConfigurationFileName;
  // The flag that allows launch records also allows starting the agent, so a looking tool does
  // neither.
  os.windowProbe = AgentBesideExecutable(keepsLaunches);
}

}  // namespace

// The service's set: the shared bindings plus the host, the sound and the step that secures the
// configuration folder. processOwners, readCandidate and seesEveryProcess are not assigned here
// and keep their defaults.
OsBindings CreateOsBindings() {
  OsBindings os;
  AddSharedBindings(os, true);
  os.host = std::make_unique<win32::WinServiceHost>();
  os.sound = std::make_unique<win32::WinSound>();
  os.secureConfigurationFolder = &win32::SecureConfigurationFolderStep;
  return os;
}

// The looking tool's set, which assigns no host, sound or secureConfigurationFolder; code that
// works with either set must allow for members left at their defaults.
OsBindings CreateLookingOsBindings() {
  OsBindings os;
  AddSharedBindings(os, false);
  os.processOwners = std::make_unique<win32::WinProcessOwners>();
  os.readCandidate = &win32::ReadCandidateProfile;
  os.seesEveryProcess = &win32::SeesEveryProcess;
  return os;
}

}  // namespace platform
