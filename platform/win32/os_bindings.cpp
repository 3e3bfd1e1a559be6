// The Windows bindings bundled for the program entry.
#include "platform/os_bindings.h"

#include "platform/text.h"
#include "platform/win32/ansi_code_page.h"
#include "platform/win32/config_folder.h"
#include "platform/win32/console_session.h"
#include "platform/win32/event_log.h"
#include "platform/win32/module_path.h"
#include "platform/win32/process_table.h"
#include "platform/win32/program_files.h"
#include "platform/win32/trusted_profile.h"
#include "platform/win32/service_host.h"
#include "platform/win32/sound.h"

namespace platform {

OsBindings CreateOsBindings() {
  OsBindings os;
  os.executableFileName = FileNameAfter(win32::ExecutableModulePath(), "\\");
  os.host = std::make_unique<win32::WinServiceHost>();
  os.processes = std::make_unique<win32::WinProcessTable>();
  os.eventLog = std::make_unique<win32::WinEventLog>();
  os.console = std::make_unique<win32::WinConsoleSession>(*os.eventLog, os.executableFileName);
  os.programFiles = std::make_unique<win32::WinProgramFiles>();
  os.sound = std::make_unique<win32::WinSound>();
  os.commandLineStyle = CommandLineStyle::Windows;
  os.ansiCodePage = std::make_unique<win32::WinAnsiCodePage>();
  os.openProfile = &win32::OpenTrustedProfile;
  os.secureConfigurationFolder = &win32::SecureConfigurationFolderStep;
  os.configurationPath = "c:\\Vessik\\Vessik.ini";
  return os;
}

}  // namespace platform
