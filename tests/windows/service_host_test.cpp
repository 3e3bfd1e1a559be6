// The service host against Wine's real service control manager: registration
// read back from the manager, the dispatcher outside and inside the manager,
// status reports, and the system's error texts.
#include "platform/win32/service_host/scm_service_host.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "platform/win32/base/handles.h"
#include "served.h"
#include "support.h"

namespace {

using platform::HostResult;
using platform::ServiceRegistration;
using platform::win32::ServiceHandle;
using platform::win32::WinServiceHost;

std::string TestServiceName() {
  return std::string("VessikHostTest").append(std::to_string(::GetCurrentProcessId()));
}

// Removes the test's service whatever happens to the test.
struct Unregister {
  std::string name;
  ~Unregister() { WinServiceHost().Uninstall(name); }
};

struct Config {
  DWORD type = 0, start = 0, errorControl = 0;
  std::string binaryPath, account, displayName, loadGroup;
  std::string dependencies;  // each name followed by '|'
  bool hasDescription = false;
};

std::vector<char> QueryConfigBytes(SC_HANDLE service) {
  DWORD needed = 0;
  ::QueryServiceConfigA(service, nullptr, 0, &needed);
  std::vector<char> bytes(needed + sizeof(QUERY_SERVICE_CONFIGA));
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(bytes.data());
  if (!::QueryServiceConfigA(service, config, static_cast<DWORD>(bytes.size()), &needed)) return {};
  return bytes;
}

// Wine's QueryServiceConfigA leaves the dependencies out, so they are read
// where the manager keeps them.
std::string Dependencies(const std::string& name) {
  const std::string keyPath = "System\\CurrentControlSet\\Services\\" + name;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return "<no key>";
  }
  char list[1024] = {};
  DWORD size = sizeof(list) - 2;
  const LONG read = ::RegQueryValueExA(key, "DependOnService", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(list), &size);
  ::RegCloseKey(key);
  std::string text;
  for (const char* p = list; read == ERROR_SUCCESS && *p != '\0'; p += std::strlen(p) + 1) {
    text.append(p).append("|");
  }
  return text;
}

bool HasDescription(SC_HANDLE service) {
  std::vector<char> bytes(8192);
  DWORD needed = 0;
  if (!::QueryServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION,
                              reinterpret_cast<BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size()), &needed)) {
    return false;
  }
  const char* text = reinterpret_cast<SERVICE_DESCRIPTIONA*>(bytes.data())->lpDescription;
  return text != nullptr && *text != '\0';
}

bool ReadConfig(const std::string& name, Config& out) {
  const ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  const ServiceHandle service(::OpenServiceA(manager.Get(), name.c_str(), SERVICE_ALL_ACCESS));
  if (!service) return false;
  const std::vector<char> bytes = QueryConfigBytes(service.Get());
  if (bytes.empty()) return false;
  const auto* c = reinterpret_cast<const QUERY_SERVICE_CONFIGA*>(bytes.data());
  out = Config{c->dwServiceType,
               c->dwStartType,
               c->dwErrorControl,
               c->lpBinaryPathName ? c->lpBinaryPathName : "",
               c->lpServiceStartName ? c->lpServiceStartName : "",
               c->lpDisplayName ? c->lpDisplayName : "",
               c->lpLoadOrderGroup ? c->lpLoadOrderGroup : "",
               Dependencies(name),
               HasDescription(service.Get())};
  return true;
}

ServiceRegistration Registration(const std::string& name) {
  ServiceRegistration r;
  r.name = name;
  r.displayName = "Vessik host test";
  r.binaryPath = wintest::Quoted(wintest::OwnPath());
  return r;
}

void InstallWritesTheRegistration(wintest::T& t) {
  struct Variant {
    bool interactive;
    std::vector<std::string> dependencies;
    DWORD expectedType;
    const char* expectedFirstDependency;
  };
  const Variant variants[] = {
      {false, {}, SERVICE_WIN32_OWN_PROCESS, ""},
      {true,
       {"RpcSs", "EventLog"},
       SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
       "RpcSs|"},
  };
  for (const Variant& v : variants) {
    const Unregister cleanup{TestServiceName()};
    ServiceRegistration r = Registration(cleanup.name);
    r.interactive = v.interactive;
    r.dependencies = v.dependencies;
    const HostResult result = WinServiceHost().Install(r, {});
    CHECK(result.kind == HostResult::Kind::Ok);
    Config config;
    if (!CHECK(ReadConfig(cleanup.name, config))) continue;
    CHECK_EQ(config.type, v.expectedType);
    CHECK_EQ(config.start, static_cast<DWORD>(SERVICE_AUTO_START));
    CHECK_EQ(config.errorControl, static_cast<DWORD>(SERVICE_ERROR_NORMAL));
    CHECK_EQ(config.binaryPath, r.binaryPath);
    CHECK_EQ(config.account, "LocalSystem");
    CHECK_EQ(config.displayName, "Vessik host test");
    CHECK_EQ(config.loadGroup, "");
    // Wine keeps only the first name of a list (and may garble the rest).
    CHECK_EQ(config.dependencies.substr(0, config.dependencies.find('|') + 1),
             v.expectedFirstDependency);
    CHECK(!config.hasDescription);
  }
}

void InstallTwiceAndUninstallTwice(wintest::T& t) {
  const Unregister cleanup{TestServiceName()};
  WinServiceHost host;
  const ServiceRegistration r = Registration(cleanup.name);
  CHECK(host.Install(r, {}).kind == HostResult::Kind::Ok);
  const HostResult again = host.Install(r, {});
  CHECK(again.kind == HostResult::Kind::Failed);
  CHECK_EQ(again.errorCode, static_cast<std::uint32_t>(ERROR_SERVICE_EXISTS));
  CHECK(host.Uninstall(cleanup.name).kind == HostResult::Kind::Ok);
  const HostResult gone = host.Uninstall(cleanup.name);
  CHECK(gone.kind == HostResult::Kind::Failed);
  CHECK_EQ(gone.errorCode, static_cast<std::uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST));
}

void DispatcherOutsideTheManagerFails(wintest::T& t) {
  WinServiceHost host;
  bool ran = false;
  const std::uint32_t error = host.RunDispatcher("VessikHostTest", [&ran] { ran = true; });
  CHECK_EQ(error, static_cast<std::uint32_t>(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT));
  CHECK(!ran);
  // Nothing registered, so there is nothing to report to.
  CHECK(host.ReportStatus(platform::ServiceStatusReport{}) != 0);
}

DWORD WaitForState(SC_HANDLE service, DWORD state) {
  SERVICE_STATUS status{};
  for (int i = 0; i < 300; ++i) {
    if (!::QueryServiceStatus(service, &status)) return 0;
    if (status.dwCurrentState == state) break;
    ::Sleep(100);
  }
  return status.dwCurrentState;
}

// This program, registered as a service, serves it through the host (see
// served.cpp) while the test drives it through the manager.
void ServedThroughTheManager(wintest::T& t) {
  const Unregister cleanup{TestServiceName()};
  ServiceRegistration r = Registration(cleanup.name);
  r.binaryPath += " serve " + cleanup.name;
  r.autoStart = false;
  if (!CHECK(WinServiceHost().Install(r, {}).kind == HostResult::Kind::Ok)) return;
  const ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  const ServiceHandle service(
      ::OpenServiceA(manager.Get(), cleanup.name.c_str(), SERVICE_ALL_ACCESS));
  if (!CHECK(::StartServiceA(service.Get(), 0, nullptr))) return;
  CHECK_EQ(WaitForState(service.Get(), SERVICE_RUNNING), static_cast<DWORD>(SERVICE_RUNNING));
  SERVICE_STATUS status{};
  const struct {
    DWORD control;
    DWORD state;
  } steps[] = {{SERVICE_CONTROL_PAUSE, SERVICE_PAUSED},
               {SERVICE_CONTROL_INTERROGATE, SERVICE_PAUSED},
               {SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING},
               {SERVICE_CONTROL_STOP, SERVICE_STOPPED}};
  for (const auto& step : steps) {
    CHECK(::ControlService(service.Get(), step.control, &status));
    CHECK_EQ(WaitForState(service.Get(), step.state), step.state);
  }
}

void SystemErrorTexts(wintest::T& t) {
  WinServiceHost host;
  const std::string exists = host.SystemErrorText(ERROR_SERVICE_EXISTS);
  std::printf("  1073: %s", exists.c_str());
  CHECK(!exists.empty());
  CHECK(host.SystemErrorText(0x2000FFFFu).empty());
}

void ExecutablePathIsOwnPath(wintest::T& t) {
  const std::string path = WinServiceHost().ExecutablePath();
  CHECK_EQ(path.substr(1, 2), ":\\");
  CHECK(path.size() > 22 &&
        wintest::SameText(path.substr(path.size() - 22), "\\service_host_test.exe"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "serve") return wintest::ServeTestService(argv[2]);
  return wintest::RunCases(
      argc, argv,
      {{"install_writes_the_registration", InstallWritesTheRegistration},
       {"install_twice_and_uninstall_twice", InstallTwiceAndUninstallTwice},
       {"dispatcher_outside_the_manager_fails", DispatcherOutsideTheManagerFails},
       {"served_through_the_manager", ServedThroughTheManager},
       {"system_error_texts", SystemErrorTexts},
       {"executable_path_is_own_path", ExecutablePathIsOwnPath}});
}
