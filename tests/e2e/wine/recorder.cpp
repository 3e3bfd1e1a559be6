// The watched program of the end-to-end tests. On every start it appends one
// line to its log and then waits until it is ended from outside:
//
//   started<TAB>pid=N<TAB>time_ms=T<TAB>cwd=DIR<TAB>userprofile=P<TAB>appdata=A<TAB>cmdline=C
//
// time_ms is the wall clock in milliseconds since 1970, so the tests can time
// launches without polling. The log is the first argument when it ends in
// ".log" (and does not start with "/" or "-"); otherwise it lies next to the
// program, named after it with ".log" added.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/win32/handles.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (!Append(LogPath(argc, argv), Record())) return 1;
  for (;;) ::Sleep(INFINITE);
}
