// The service as Vessik.exe is, for the supervision scenarios under Wine,
// with the configuration opened and its own folders judged as wine_owner.h
// says, and the tick VESSIK_TICK_MS gives: the release's five seconds, or the
// scenarios' one (every rule counted in ticks keeps its count and comes five
// times sooner).
// Built with VESSIK_FORGET_JOB_NAMES, it also finds no job by name after a
// restart. Its window probe reads the agent's pipe client as
// wine_pipe_client.h says, since Wine names none.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/uVessik.h"
#include "framework/service_application.h"
#include "platform/os_bindings.h"
#include "platform/text.h"
#include "platform/win32/console/hung_app_window_probe.h"
#include "platform/win32/console/wts_console_session.h"
#include "platform/win32/service_host/module_path.h"
#include "platform/win32/service_host/program_data_published_files.h"
#include "wine_owner.h"
#include "wine_pipe_client.h"

int main(int argc, char** argv) {
  platform::OsBindings os = platform::CreateOsBindings();
  os.openProfile = &wine_owner::OpenAsAdministrators;
  os.publishedFiles = std::make_unique<platform::win32::WinPublishedFiles>(&wine_owner::ReadAsAdministrators);
  platform::win32::LaunchKeeping keeping;
  keeping.folderSecurity = &wine_owner::ReadAsAdministrators;
#ifdef VESSIK_FORGET_JOB_NAMES
  // Wine keeps a job's name while the job holds processes; real Windows
  // drops it with the last handle unless the job is permanent. This build
  // never finds a job by its name after a restart, as there.
  keeping.forgetJobNames = true;
#endif
  os.console = std::make_unique<platform::win32::WinConsoleSession>(*os.eventLog, os.executableFileName, keeping);
  // The agent beside this executable, as the real service finds it.
  platform::win32::AgentLaunching launching;
  const std::string self = platform::win32::ExecutableModulePath();
  launching.agentPath = self.substr(0, self.size() - platform::FileNameAfter(self, "\\").size()) +
                        platform::win32::kAgentFileName;
  launching.readClient = &wine_pipe_client::ReadAsOwnAgent;
  os.windowProbe = std::make_unique<platform::win32::HungAppWindowProbe>(std::move(launching));
  framework::TServiceApplication application(os);
  application.Initialize();
  application.CreateForm(SVessik, std::chrono::milliseconds(VESSIK_TICK_MS));
  const std::vector<std::string> args(argv + 1, argv + argc);
  return application.Run(args);
}
