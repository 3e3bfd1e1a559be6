// Registering and removing the service with the service control manager.
#include "platform/win32/base/handles.h"
#include "platform/win32/follow/entry_job.h"
#include "platform/win32/follow/launch_records.h"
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
  return HostResult{};
}

HostResult WinServiceHost::Uninstall(const std::string& name) {
  const ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return Failure(HostResult::Kind::ManagerUnavailable);
  const ServiceHandle service(::OpenServiceA(manager.Get(), name.c_str(), SERVICE_ALL_ACCESS));
  if (!service) return Failure(HostResult::Kind::Failed);
  if (::DeleteService(service.Get()) == FALSE) return Failure(HostResult::Kind::Failed);
  // The programs run on; only the names of their jobs go with them.
  ReleaseRecordedJobs(LaunchRecords(LaunchRecords::ServiceFolder(), false).All());
  return HostResult{};
}

}  // namespace platform::win32
