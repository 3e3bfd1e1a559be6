// Registering and removing the service with the service control manager.
#include "platform/win32/base/handles.h"
#include "platform/win32/follow/entry_job.h"
#include "platform/win32/follow/launch_records.h"
#include "platform/win32/service_host/event_sources.h"
#include "platform/win32/service_host/recovery_actions.h"
#include "platform/win32/service_host/scm_service_host.h"

namespace platform::win32 {

namespace {

// NULL for an empty text: the manager's "none" (no group, local system).
const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// Dependencies as the manager takes them: names each ended by a zero, the list
// ended by one more; empty means none.
std::string DependencyList(const std::vector<std::string>& dependencies) {
  std::string list;
  for (const std::string& name : dependencies) {
    list += name;
    list += '\0';
  }
  if (!list.empty()) list += '\0';
  return list;
}

DWORD ServiceType(const ServiceRegistration& registration) {
  const DWORD type =
      registration.ownProcess ? SERVICE_WIN32_OWN_PROCESS : SERVICE_WIN32_SHARE_PROCESS;
  return registration.interactive ? type | SERVICE_INTERACTIVE_PROCESS : type;
}

HostResult Failure(HostResult::Kind kind) { return HostResult{kind, ::GetLastError()}; }

// The program of a stored command line: the first quoted part, or all of it.
std::string ProgramOf(const std::string& binaryPath) {
  if (binaryPath.empty() || binaryPath.front() != '"') return binaryPath;
  return binaryPath.substr(1, binaryPath.find('"', 1) - 1);
}

void RemoveEventSources(const ServiceRegistration& registration) {
  for (const std::string& source : registration.eventSources) RemoveEventSourceKey(source);
}

// What the manager's service table does not hold: the recovery actions and
// the message file of each event source. ERROR_SUCCESS or the first error.
DWORD CompleteRegistration(SC_HANDLE service, const ServiceRegistration& registration) {
  if (registration.restartAfterFailureSeconds != 0) {
    const DWORD error = SetRestartAfterFailure(service, registration.restartAfterFailureSeconds);
    if (error != ERROR_SUCCESS) return error;
  }
  const std::string program = ProgramOf(registration.binaryPath);
  for (const std::string& source : registration.eventSources) {
    const DWORD error = RegisterEventMessageFile(source, program);
    if (error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

}  // namespace

HostResult WinServiceHost::Install(const ServiceRegistration& registration,
                                   const InstallStep& beforeRegistering) {
  const ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return Failure(HostResult::Kind::ManagerUnavailable);
  if (beforeRegistering && !beforeRegistering()) return HostResult{HostResult::Kind::Failed, 0};
  const std::string dependencies = DependencyList(registration.dependencies);
  const ServiceHandle service(::CreateServiceA(
      manager.Get(), registration.name.c_str(), registration.displayName.c_str(),
      SERVICE_ALL_ACCESS, ServiceType(registration),
      registration.autoStart ? SERVICE_AUTO_START : SERVICE_DEMAND_START,
      registration.normalErrorControl ? SERVICE_ERROR_NORMAL : SERVICE_ERROR_IGNORE,
      registration.binaryPath.c_str(), OrNull(registration.loadGroup), nullptr,
      dependencies.empty() ? nullptr : dependencies.c_str(), OrNull(registration.account),
      OrNull(registration.password)));
  if (!service) return Failure(HostResult::Kind::Failed);
  // Registered whole or not at all: a service without its recovery actions
  // would stay down after a crash.
  const DWORD error = CompleteRegistration(service.Get(), registration);
  if (error == ERROR_SUCCESS) return HostResult{};
  ::DeleteService(service.Get());
  RemoveEventSources(registration);
  return HostResult{HostResult::Kind::Failed, error};
}

HostResult WinServiceHost::Uninstall(const ServiceRegistration& registration) {
  const ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return Failure(HostResult::Kind::ManagerUnavailable);
  const ServiceHandle service(::OpenServiceA(manager.Get(), registration.name.c_str(), SERVICE_ALL_ACCESS));
  if (!service) return Failure(HostResult::Kind::Failed);
  if (::DeleteService(service.Get()) == FALSE) return Failure(HostResult::Kind::Failed);
  // Entries already written keep their text only while a source names the
  // message file; a removed service's program is gone with it.
  RemoveEventSources(registration);
  // The programs run on; only the names of their jobs go with them.
  ReleaseRecordedJobs(LaunchRecords(LaunchRecords::ServiceFolder(), false).All());
  return HostResult{};
}

}  // namespace platform::win32
