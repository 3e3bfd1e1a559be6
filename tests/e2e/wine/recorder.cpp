// The watched program of the end-to-end tests. On every start it appends one
// line to its log and then waits until it is ended from outside:
//
//   started<TAB>pid=N<TAB>time_ms=T<TAB>cwd=DIR<TAB>userprofile=P<TAB>appdata=A<TAB>cmdline=C
//
// time_ms is the wall clock in milliseconds since 1970, so the tests can time
// launches without polling. The log is the first argument when it ends in
// ".log" (and does not start with "/" or "-"); otherwise it lies next to the
// program, named after it with ".log" added.
//
//   recorder /then CODE PROGRAM
//
// logs its start, starts PROGRAM and, 10 seconds later (so that a check sees
// it run), ends instead of waiting: with exit code CODE, or for 0xC0000005 by
// an unhandled access violation (as a crash ends a program, without a
// debugger or an error box). Just before, it appends "ending<TAB>pid=N<TAB>time_ms=T" to
// the log's name with ".ends" added.
//
//   recorder /now CODE PROGRAM
//
// logs its start, starts PROGRAM (none for "-") and ends at once with exit
// code CODE: a launch that is over before any check can see it.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/win32/base/handles.h"

namespace {

using platform::win32::KernelHandle;

std::string CurrentDirectory() {
  char folder[MAX_PATH + 1] = {};
  const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, folder);
  return std::string(folder, length <= MAX_PATH ? length : 0);
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::uint64_t UnixMilliseconds() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks =
      (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;  // 1601 to 1970
  return (ticks - kEpochDifference) / 10000;
}

std::string LogPath(int argc, char** argv) {
  if (argc >= 2 && argv[1][0] != '/' && argv[1][0] != '-' && std::string(argv[1]).ends_with(".log")) {
    return argv[1];
  }
  char self[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  return std::string(self, length <= MAX_PATH ? length : 0) + ".log";
}

std::string Record() {
  return "started\tpid=" + std::to_string(::GetCurrentProcessId()) +
         "\ttime_ms=" + std::to_string(UnixMilliseconds()) +
         "\tcwd=" + CurrentDirectory() + "\tuserprofile=" + Variable("USERPROFILE") +
         "\tappdata=" + Variable("APPDATA") + "\tcmdline=" + ::GetCommandLineA() + "\n";
}

// One appending write, so lines of instances started together never mix.
bool Append(const std::string& path, const std::string& line) {
  KernelHandle file(::CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()),
                     &written, nullptr) &&
         written == line.size();
}

// Ends the process with the fault's own code.
LONG WINAPI EndByTheFault(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

void Start(const char* program) {
  std::string commandLine = std::string("\"") + program + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &created) != FALSE) {
    ::CloseHandle(created.hThread);
    ::CloseHandle(created.hProcess);
  }
}

[[noreturn]] void StartThenEnd(const std::string& log, const char* code, const char* program) {
  Start(program);
  const auto exitCode = static_cast<UINT>(std::strtoul(code, nullptr, 0));
  ::Sleep(10000);
  Append(log + ".ends", "ending\tpid=" + std::to_string(::GetCurrentProcessId()) +
                            "\ttime_ms=" + std::to_string(UnixMilliseconds()) + "\n");
  if (exitCode == EXCEPTION_ACCESS_VIOLATION) {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::SetUnhandledExceptionFilter(EndByTheFault);
    // The fault a write to address 0 raises, raised directly: where 32-bit
    // code runs under emulation, a real one reaches Wine as another trap.
    const ULONG_PTR writeToZero[] = {1, 0};
    ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 2, writeToZero);
  }
  ::ExitProcess(exitCode);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string log = LogPath(argc, argv);
  if (!Append(log, Record())) return 1;
  if (argc == 4 && std::string(argv[1]) == "/then") StartThenEnd(log, argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "/now") {
    if (std::string(argv[3]) != "-") Start(argv[3]);
    ::ExitProcess(static_cast<UINT>(std::strtoul(argv[2], nullptr, 0)));
  }
  for (;;) ::Sleep(INFINITE);
}
