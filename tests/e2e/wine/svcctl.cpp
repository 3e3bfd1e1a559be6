// Service control program of the end-to-end tests: sends control codes to a
// named service through the service control manager and prints the state it
// reports, one word on standard output (RUNNING, PAUSED, ...).
//
//   svcctl query NAME                 the current state
//   svcctl pause|continue|interrogate|stop NAME
//                                     sends the control; prints the state the
//                                     manager returns with it
//   svcctl wait NAME STATE SECONDS    polls until the state is STATE; prints the
//                                     last state seen; exit 3 when time runs out
//   svcctl pid NAME                   the process identifier of the service
//   svcctl short PATH                 the 8.3 form of an existing PATH
//   svcctl gone PID SECONDS           waits for that process to end; exit 3 if
//                                     it still runs when time runs out
//   svcctl message CODE               the system's text for an error code, as
//                                     FormatMessageA gives it
//
// Exit codes: 0 done, 1 usage, 2 a call failed (its error code on stderr).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/base/handles.h"

namespace {

using platform::win32::KernelHandle;
using platform::win32::LocalMemory;
using platform::win32::ServiceHandle;

constexpr int kUsage = 1;
constexpr int kFailed = 2;
constexpr int kTimedOut = 3;

const char* StateName(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED: return "STOPPED";
    case SERVICE_START_PENDING: return "START_PENDING";
    case SERVICE_STOP_PENDING: return "STOP_PENDING";
    case SERVICE_RUNNING: return "RUNNING";
    case SERVICE_CONTINUE_PENDING: return "CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING: return "PAUSE_PENDING";
    case SERVICE_PAUSED: return "PAUSED";
    default: return "UNKNOWN";
  }
}

int Fail(const char* what) {
  // Read before anything else can overwrite it.
  const DWORD code = ::GetLastError();
  std::fprintf(stderr, "svcctl: %s failed with error %lu\n", what, code);
  return kFailed;
}

ServiceHandle OpenNamedService(const char* name) {
  ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return ServiceHandle();
  return ServiceHandle(::OpenServiceA(manager.Get(), name,
                                      SERVICE_QUERY_STATUS | SERVICE_STOP |
                                          SERVICE_PAUSE_CONTINUE | SERVICE_INTERROGATE));
}

int Query(const char* name) {
  ServiceHandle service = OpenNamedService(name);
  if (!service) return Fail("OpenServiceA");
  SERVICE_STATUS status{};
  if (!::QueryServiceStatus(service.Get(), &status)) return Fail("QueryServiceStatus");
  std::printf("%s\n", StateName(status.dwCurrentState));
  return 0;
}

int Control(const char* name, DWORD code) {
  ServiceHandle service = OpenNamedService(name);
  if (!service) return Fail("OpenServiceA");
  SERVICE_STATUS status{};
  if (!::ControlService(service.Get(), code, &status)) return Fail("ControlService");
  std::printf("%s\n", StateName(status.dwCurrentState));
  return 0;
}

int Wait(const char* name, const char* wanted, DWORD seconds) {
  ServiceHandle service = OpenNamedService(name);
  if (!service) return Fail("OpenServiceA");
  const DWORD start = ::GetTickCount();
  SERVICE_STATUS status{};
  for (;;) {
    if (!::QueryServiceStatus(service.Get(), &status)) return Fail("QueryServiceStatus");
    const char* state = StateName(status.dwCurrentState);
    const bool reached = std::strcmp(state, wanted) == 0;
    // Unsigned difference: right also when the tick count wraps.
    if (reached || ::GetTickCount() - start >= seconds * 1000) {
      std::printf("%s\n", state);
      return reached ? 0 : kTimedOut;
    }
    ::Sleep(250);
  }
}

int ProcessId(const char* name) {
  ServiceHandle service = OpenNamedService(name);
  if (!service) return Fail("OpenServiceA");
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!::QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO,
                              reinterpret_cast<BYTE*>(&status), sizeof status, &needed))
    return Fail("QueryServiceStatusEx");
  std::printf("%lu\n", status.dwProcessId);
  return 0;
}

int Gone(DWORD pid, DWORD seconds) {
  KernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
  // A process that cannot be opened any more has ended.
  if (!process) return 0;
  const DWORD result = ::WaitForSingleObject(process.Get(), seconds * 1000);
  if (result == WAIT_FAILED) return Fail("WaitForSingleObject");
  return result == WAIT_OBJECT_0 ? 0 : kTimedOut;
}

int Message(DWORD code) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  if (length == 0) return Fail("FormatMessageA");
  const LocalMemory owner(text);
  std::fwrite(text, 1, length, stdout);
  return 0;
}

DWORD Number(const char* text) {
  return static_cast<DWORD>(std::strtoul(text, nullptr, 10));
}

struct ControlVerb {
  const char* verb;
  DWORD code;
};

constexpr ControlVerb kControls[] = {
    {"pause", SERVICE_CONTROL_PAUSE},
    {"continue", SERVICE_CONTROL_CONTINUE},
    {"interrogate", SERVICE_CONTROL_INTERROGATE},
    {"stop", SERVICE_CONTROL_STOP},
};

// Prints the 8.3 form the system gives `path` (Wine makes its own, unlike
// Windows's PROGRA~1 style, so the tests ask rather than write one).
int ShortPath(const char* path) {
  char buffer[MAX_PATH] = {};
  const DWORD length = ::GetShortPathNameA(path, buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  std::printf("%s\n", buffer);
  return 0;
}

int Dispatch(int argc, char** argv) {
  const std::string verb = argv[1];
  for (const ControlVerb& control : kControls)
    if (verb == control.verb) return Control(argv[2], control.code);
  if (verb == "query") return Query(argv[2]);
  if (verb == "pid") return ProcessId(argv[2]);
  if (verb == "message") return Message(Number(argv[2]));
  if (verb == "gone" && argc == 4) return Gone(Number(argv[2]), Number(argv[3]));
  if (verb == "wait" && argc == 5) return Wait(argv[2], argv[3], Number(argv[4]));
  if (verb == "short") return ShortPath(argv[2]);
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const int result = argc >= 3 ? Dispatch(argc, argv) : kUsage;
  if (result == kUsage) std::fprintf(stderr, "svcctl: unknown command line\n");
  std::fflush(stdout);
  return result;
}
