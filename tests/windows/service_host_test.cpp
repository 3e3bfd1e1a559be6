// The service host against Wine's real service control manager: registration
// read back from the manager (its recovery actions too) and from the event
// log's sources, the dispatcher outside and inside the manager, status
// reports, and the system's error texts.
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

// The process id keeps two test runs at once apart: process 1234 uses VessikHostTest1234. Within
// one run the name is the same for every case, so each case must remove its service before the
// next one installs.
std::string TestServiceName() {
  return std::string("VessikHostTest").append(std::to_string(::GetCurrentProcessId()));
}

// The common base of every case. Fields not set here keep their defaults, and a case changes only
// what it tests. The path is quoted so that one with spaces stays a single word when arguments are
// appended to it.
ServiceRegistration Registration(const std::string& name) {
  ServiceRegistration r;
  r.name = name;
  r.displayName = "Vessik host test";
  r.binaryPath = wintest::Quoted(wintest::OwnPath());
  return r;
}

// The event sources a test registers for the service `name`.
std::vector<std::string> SourcesOf(const std::string& name) { return {name, name + ".exe"}; }

// Removes the test's service and its sources whatever happens to the test.
struct Unregister {
  std::string name;
  // Runs on every way out of a case, early returns and continues included. The result is ignored
  // because the case may have uninstalled the service already, or never installed it.
  ~Unregister() {
    ServiceRegistration r = Registration(name);
    // Named here afresh, as the case's own registration is out of reach; sources the case never
    // registered are simply named in vain.
    r.eventSources = SourcesOf(name);
    WinServiceHost().Uninstall(r);
  }
};

// ReadConfig fills this by position, so the order of the members must match its initializer list.
struct Config {
  DWORD type = 0, start = 0, errorControl = 0;
  std::string binaryPath, account, displayName, loadGroup;
  std::string dependencies;  // each name followed by '|'
  bool hasDescription = false;
};

// Asks twice: the first call has no buffer and only learns the size, the second reads. The
// structure's string pointers point into the same bytes, so the caller must keep the vector alive
// while it uses them, and must not read them through a copy. Empty means the query failed.
std::vector<char> QueryConfigBytes(SC_HANDLE service) {
  DWORD needed = 0;
  ::QueryServiceConfigA(service, nullptr, 0, &needed);
  // The extra structure size keeps the buffer large enough for the fixed part even if the first
  // call left `needed` at 0.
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
  // Two bytes short of the zeroed buffer, so the list ends in two NULs even if the stored data
  // lacks them, and the loop below stops inside the buffer.
  DWORD size = sizeof(list) - 2;
  const LONG read = ::RegQueryValueExA(key, "DependOnService", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(list), &size);
  ::RegCloseKey(key);
  std::string text;
  // Steps from name to name over each NUL until an empty one: "RpcSs\0EventLog\0\0" becomes
  // "RpcSs|EventLog|". A service without the value fails the read and gives an empty text.
  for (const char* p = list; read == ERROR_SUCCESS && *p != '\0'; p += std::strlen(p) + 1) {
    text.append(p).append("|");
  }
  return text;
}

// A failed query, a null pointer and an empty text all count as having no description.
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

// Reads the service back through the Windows API rather than through WinServiceHost, so the host
// is not checked against itself. Returns false and leaves `out` alone when the service cannot be
// opened or queried.
bool ReadConfig(const std::string& name, Config& out) {
  const ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  const ServiceHandle service(::OpenServiceA(manager.Get(), name.c_str(), SERVICE_ALL_ACCESS));
  if (!service) return false;
  const std::vector<char> bytes = QueryConfigBytes(service.Get());
  if (bytes.empty()) return false;
  const auto* c = reinterpret_cast<const QUERY_SERVICE_CONFIGA*>(bytes.data());
  // Copies every string out before `bytes` goes away; a null pointer becomes an empty string.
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

void InstallWritesTheRegistration(wintest::T& t) {
  struct Variant {
    bool interactive;
    std::vector<std::string> dependencies;
    DWORD expectedType;
    const char* expectedFirstDependency;
  };
  // The second variant differs in both inputs: interactive adds a bit to the type (0x10 | 0x100 =
  // 0x110), and two dependencies are given though just the first is compared.
  const Variant variants[] = {
      {false, {}, SERVICE_WIN32_OWN_PROCESS, ""},
      {true,
       {"RpcSs", "EventLog"},
       SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
       "RpcSs|"},
  };
  for (const Variant& v : variants) {
    // Declared inside the loop so that the service is gone before the next variant installs one of
    // the same name.
    const Unregister cleanup{TestServiceName()};
    ServiceRegistration r = Registration(cleanup.name);
    r.interactive = v.interactive;
    r.dependencies = v.dependencies;
    const HostResult result = WinServiceHost().Install(r, {});
    CHECK(result.kind == HostResult::Kind::Ok);
    Config config;
    if (!CHECK(ReadConfig(cleanup.name, config))) continue;
    CHECK_EQ(config.type, v.expectedType);
    // Registration sets neither a start type nor an account, so this and the account check below
    // pin the defaults.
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

// A second install must be refused rather than replace the service, and a second uninstall must
// report that nothing was there. Both have to hand on the manager's own error code, 1073 and 1060.
void InstallTwiceAndUninstallTwice(wintest::T& t) {
  const Unregister cleanup{TestServiceName()};
  WinServiceHost host;
  const ServiceRegistration r = Registration(cleanup.name);
  CHECK(host.Install(r, {}).kind == HostResult::Kind::Ok);
  const HostResult again = host.Install(r, {});
  CHECK(again.kind == HostResult::Kind::Failed);
  CHECK_EQ(again.errorCode, static_cast<std::uint32_t>(ERROR_SERVICE_EXISTS));
  CHECK(host.Uninstall(r).kind == HostResult::Kind::Ok);
  const HostResult gone = host.Uninstall(r);
  CHECK(gone.kind == HostResult::Kind::Failed);
  CHECK_EQ(gone.errorCode, static_cast<std::uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST));
}

// The recovery actions as the manager reports them: "reset/action:delay,...",
// or what failed.
std::string FailureActions(const std::string& name) {
  // Connect and query rights are enough, since nothing is changed here.
  const ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  const ServiceHandle service(::OpenServiceA(manager.Get(), name.c_str(), SERVICE_QUERY_CONFIG));
  if (!service) return "<no service>";
  std::vector<char> bytes(8192);
  DWORD needed = 0;
  if (!::QueryServiceConfig2W(service.Get(), SERVICE_CONFIG_FAILURE_ACTIONS,
                              reinterpret_cast<BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size()), &needed)) {
    // The code goes into the text so that the caller can tell a manager that cannot report the
    // actions from other failures.
    return "<error " + std::to_string(::GetLastError()) + ">";
  }
  const auto* failure = reinterpret_cast<const SERVICE_FAILURE_ACTIONSW*>(bytes.data());
  // Three restarts after 5 seconds each, with a reset after one day, read
  // "86400/1:5000,1:5000,1:5000,": the period is in seconds, the delays in milliseconds. No
  // actions at all leave "0/".
  std::string text = std::to_string(failure->dwResetPeriod) + "/";
  for (DWORD i = 0; i < failure->cActions; ++i) {
    text += std::to_string(failure->lpsaActions[i].Type) + ":" +
            std::to_string(failure->lpsaActions[i].Delay) + ",";
  }
  return text;
}

// A source's values as "EventMessageFile|type|TypesSupported", or "<none>".
std::string SourceValues(const std::string& source) {
  const std::string keyPath = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + source;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return "<none>";
  }
  char file[MAX_PATH * 2] = {};
  // One byte less than the zeroed buffer keeps the file name terminated. A value that is missing
  // leaves its zeros, so it shows up as an empty name or a 0 in the result.
  DWORD fileSize = sizeof(file) - 1, fileType = 0, types = 0, typesSize = sizeof(types);
  ::RegQueryValueExA(key, "EventMessageFile", nullptr, &fileType, reinterpret_cast<BYTE*>(file), &fileSize);
  ::RegQueryValueExA(key, "TypesSupported", nullptr, nullptr, reinterpret_cast<BYTE*>(&types), &typesSize);
  ::RegCloseKey(key);
  return std::string(file) + "|" + std::to_string(fileType) + "|" + std::to_string(types);
}

// /INSTALL's recovery actions (a restart after each failure, counted afresh
// after a day) and message files, with and without them; /UNINSTALL takes
// the sources away with the service.
void InstallAddsRecoveryAndEventSources(wintest::T& t) {
  const std::string restart = std::to_string(SC_ACTION_RESTART) + ":5000,";
  // REG_EXPAND_SZ is 2, so the expected text ends in "|2|7"; 7 is the sum of the error, warning
  // and information types (1 + 2 + 4).
  const std::string messageFile = wintest::OwnPath() + "|" + std::to_string(REG_EXPAND_SZ) + "|7";
  struct Variant {
    std::uint32_t restartSeconds;
    bool withSources;
    std::string actions, sourceValues;
  };
  // Zero seconds stands for no recovery actions, and without sources neither name may appear in
  // the registry.
  const Variant variants[] = {
      {5, true, "86400/" + restart + restart + restart, messageFile},
      {0, false, "0/", "<none>"},
  };
  for (const Variant& v : variants) {
    const Unregister cleanup{TestServiceName()};
    ServiceRegistration r = Registration(cleanup.name);
    r.restartAfterFailureSeconds = v.restartSeconds;
    if (v.withSources) r.eventSources = SourcesOf(cleanup.name);
    if (!CHECK(WinServiceHost().Install(r, {}).kind == HostResult::Kind::Ok)) continue;
    // Wine's manager takes the recovery actions but cannot report them
    // (ERROR_INVALID_LEVEL); Windows reports them as set.
    const std::string actions = FailureActions(cleanup.name);
    // Just this one error is excused; another error text falls through to the comparison and fails
    // it.
    if (actions == "<error " + std::to_string(ERROR_INVALID_LEVEL) + ">") {
      std::printf("  the manager does not report recovery actions here\n");
    } else {
      CHECK_EQ(actions, v.actions);
    }
    for (const std::string& source : SourcesOf(cleanup.name)) {
      CHECK_EQ(SourceValues(source), v.sourceValues);
    }
    // Uninstalls with the registration that was installed, since its eventSources tell the host
    // which sources to remove. This has to come before `cleanup` does the same, or the check below
    // would see nothing.
    CHECK(WinServiceHost().Uninstall(r).kind == HostResult::Kind::Ok);
    for (const std::string& source : SourcesOf(cleanup.name)) CHECK_EQ(SourceValues(source), "<none>");
  }
}

// A test run from a console or script is not started by the manager, so the dispatcher cannot
// connect: it must return error 1063 and never call the service body.
void DispatcherOutsideTheManagerFails(wintest::T& t) {
  WinServiceHost host;
  bool ran = false;
  const std::uint32_t error = host.RunDispatcher("VessikHostTest", [&ran] { ran = true; });
  CHECK_EQ(error, static_cast<std::uint32_t>(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT));
  CHECK(!ran);
  // Nothing registered, so there is nothing to report to.
  CHECK(host.ReportStatus(platform::ServiceStatusReport{}) != 0);
}

// Polls every 100 ms, 300 times at most, so about 30 seconds. Returns the last state seen, even
// when it is not the one wanted, so that the caller's comparison shows where the service got
// stuck; 0, which is no service state, means the query failed.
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
  // The manager starts this same program with "serve" and the name, which main hands to
  // ServeTestService instead of running the cases.
  r.binaryPath += " serve " + cleanup.name;
  // The service is started by hand below, not by the system.
  r.autoStart = false;
  if (!CHECK(WinServiceHost().Install(r, {}).kind == HostResult::Kind::Ok)) return;
  const ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  const ServiceHandle service(
      ::OpenServiceA(manager.Get(), cleanup.name.c_str(), SERVICE_ALL_ACCESS));
  if (!CHECK(::StartServiceA(service.Get(), 0, nullptr))) return;
  // StartService can return before the service is up, so Running is waited for before the first
  // control is sent.
  CHECK_EQ(WaitForState(service.Get(), SERVICE_RUNNING), static_cast<DWORD>(SERVICE_RUNNING));
  SERVICE_STATUS status{};
  // The order matters: interrogate must leave the service paused, continue needs a paused service,
  // and stop comes last because it ends the served process's wait.
  const struct {
    DWORD control;
    DWORD state;
  } steps[] = {{SERVICE_CONTROL_PAUSE, SERVICE_PAUSED},
               {SERVICE_CONTROL_INTERROGATE, SERVICE_PAUSED},
               {SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING},
               {SERVICE_CONTROL_STOP, SERVICE_STOPPED}};
  for (const auto& step : steps) {
    CHECK(::ControlService(service.Get(), step.control, &status));
    // The state arrives from another process, so each step waits for it before the next control
    // goes out.
    CHECK_EQ(WaitForState(service.Get(), step.state), step.state);
  }
}

void SystemErrorTexts(wintest::T& t) {
  WinServiceHost host;
  const std::string exists = host.SystemErrorText(ERROR_SERVICE_EXISTS);
  std::printf("  1073: %s", exists.c_str());
  CHECK(!exists.empty());
  // Bit 29 marks codes that applications define, so the system has no text for this one and the
  // host must return an empty string.
  CHECK(host.SystemErrorText(0x2000FFFFu).empty());
}

void ExecutablePathIsOwnPath(wintest::T& t) {
  const std::string path = WinServiceHost().ExecutablePath();
  CHECK_EQ(path.substr(1, 2), ":\\");
  // 22 is the length of "\service_host_test.exe". The size is tested first because substr would
  // throw or wrap on a shorter path, and the leading backslash makes the whole file name count.
  CHECK(path.size() > 22 &&
        wintest::SameText(path.substr(path.size() - 22), "\\service_host_test.exe"));
}

}  // namespace

// The serve branch comes first: a process started by the manager must reach the dispatcher and not
// run the tests again. With "serve VessikHostTest1234", argv[2] is the service name, and the
// dispatcher's error becomes the exit code.
int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "serve") return wintest::ServeTestService(argv[2]);
  return wintest::RunCases(
      argc, argv,
      {{"install_writes_the_registration", InstallWritesTheRegistration},
       {"install_twice_and_uninstall_twice", InstallTwiceAndUninstallTwice},
       {"install_adds_recovery_and_event_sources", InstallAddsRecoveryAndEventSources},
       {"dispatcher_outside_the_manager_fails", DispatcherOutsideTheManagerFails},
       {"served_through_the_manager", ServedThroughTheManager},
       {"system_error_texts", SystemErrorTexts},
       {"executable_path_is_own_path", ExecutablePathIsOwnPath}});
}
