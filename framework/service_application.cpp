#include "service_application.h"

#include <thread>

#include "platform/message_ids.h"
#include "switches.h"
#include "texts/service_texts.h"

namespace framework {

TServiceApplication::TServiceApplication(OsBindings& os) : os_(os) {}

// The module goes first: its timer is attached to the loop.
TServiceApplication::~TServiceApplication() { module_.reset(); }

void TServiceApplication::Initialize() {
  loop_.SetTickErrorHandler([this](const std::string& message) {
    os_.eventLog->ReportEntry(os_.executableFileName, message, {platform::kCheckFailedMessageId, {}, {}});
  });
}

int TServiceApplication::Run(const std::vector<std::string>& args) {
  const Switches switches = ParseSwitches(args);
  switch (switches.command) {
    case ServiceCommand::Install: return Install(switches.silent);
    case ServiceCommand::Uninstall: return Uninstall(switches.silent);
    case ServiceCommand::Run: break;
  }
  return Serve();
}

ServiceRegistration TServiceApplication::Registration() const {
  ServiceRegistration r;
  r.name = module_->Name;
  r.displayName = module_->DisplayName;
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "\"" + string.
  const std::string path = os_.host->ExecutablePath();
  r.binaryPath.reserve(path.size() + 2);
  r.binaryPath.push_back('"');
  r.binaryPath.append(path);
  r.binaryPath.push_back('"');
  r.ownProcess = module_->ServiceType == TServiceType::stWin32;
  r.interactive = module_->Interactive;
  r.autoStart = module_->StartType == TStartType::stAuto;
  r.normalErrorControl = module_->ErrorSeverity == TErrorSeverity::esNormal;
  r.loadGroup = module_->LoadGroup;
  r.dependencies = module_->Dependencies;
  r.account = module_->ServiceStartName;
  r.password = module_->Password;
  r.restartAfterFailureSeconds = module_->RestartAfterFailureSeconds;
  // Entries go under the service's name and, where no service is served
  // yet (a failed tick, a start outside the manager), the program's file name.
  r.eventSources = {module_->Name, os_.executableFileName};
  return r;
}

namespace {

// Shows the outcome of a registration change and gives the exit code: 1 only
// when the manager itself could not be opened. A failure with a `reason` of
// the service's own shows that instead of the system's text.
int Conclude(ServiceHost& host, const HostResult& result, bool silent,
             const std::string& displayName, const std::string& verb,
             const std::string& success, const std::string& reason = std::string()) {
  const std::string message = !reason.empty()
                                  ? reason
                                  : texts::Win32ErrorMessage(result.errorCode, host.SystemErrorText(result.errorCode));
  switch (result.kind) {
    case HostResult::Kind::ManagerUnavailable:
      host.ReportUnhandledError(message);
      return 1;
    case HostResult::Kind::Failed:
      host.ShowMessage("Error", texts::ServiceActionFailed(displayName, verb, message), true);
      return 0;
    case HostResult::Kind::Ok:
      if (!silent) host.ShowMessage("Information", success, false);
      return 0;
  }
  return 0;
}

}  // namespace

int TServiceApplication::Install(bool silent) {
  std::string refused;
  platform::InstallStep beforeRegistering;
  if (module_->BeforeInstall) {
    beforeRegistering = [this, &refused] {
      refused = module_->BeforeInstall(module_.get());
      return refused.empty();
    };
  }
  const HostResult result = os_.host->Install(Registration(), beforeRegistering);
  if (result.kind == HostResult::Kind::Ok && module_->AfterInstall) {
    module_->AfterInstall(module_.get());
  }
  return Conclude(*os_.host, result, silent, module_->DisplayName, "install",
                  texts::ServiceInstalled(), refused);
}

int TServiceApplication::Uninstall(bool silent) {
  return Conclude(*os_.host, os_.host->Uninstall(Registration()), silent, module_->DisplayName,
                  "uninstall", texts::ServiceUninstalled());
}

// The dispatcher runs on a thread of its own while this thread runs the loop
// that delivers the ticks; when the host is done the dispatcher ends the loop.
int TServiceApplication::Serve() {
  std::uint32_t dispatcherError = 0;
  std::thread dispatcher([this, &dispatcherError] {
    dispatcherError = os_.host->RunDispatcher(module_->Name, [this] { module_->Main(); });
    loop_.Quit();
  });
  loop_.Run();
  dispatcher.join();
  if (dispatcherError != 0) {
    os_.eventLog->ReportEntry(os_.executableFileName, texts::TrimSystemText(os_.host->SystemErrorText(dispatcherError)),
                              {platform::kNotServedMessageId, {}, {}});
  }
  return 0;
}

}  // namespace framework
