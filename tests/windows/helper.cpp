// The helper program of the Windows tests.
//   vessik_win_helper wait [FILE]     writes "pid=<its pid>" to FILE (if given)
//                                     once it runs, then stays until it is
//                                     terminated (600 s at most)
//   vessik_win_helper record FILE     writes its current folder and USERPROFILE
//                                     to FILE, one line each, then exits
//   vessik_win_helper spawn CODE FILE starts "vessik_win_helper wait FILE",
//                                     waits until FILE is written, then ends
//                                     with exit code CODE (0xC0000005 stands
//                                     for a crash: a real fault would start
//                                     Wine's debugger)
//   vessik_win_helper tree FILE       starts "vessik_win_helper wait FILE",
//                                     then stays beside it as wait does
// Arguments before the mode word are skipped.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int Record(const char* file) {
  char folder[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryA(MAX_PATH, folder);
  const char* profile = std::getenv("USERPROFILE");
  // Written aside and moved into place, so a reader never sees half of it.
  const std::string partial = std::string(file) + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << "cwd=" << folder << "\n"
        << "USERPROFILE=" << (profile ? profile : "") << "\n";
    if (!out) return 1;
  }
  return ::MoveFileA(partial.c_str(), file) ? 0 : 1;
}

// Starts a waiting copy of this program that writes its pid to `file`.
bool StartWaiting(const char* file) {
  char self[MAX_PATH + 1] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string commandLine = "\"";
  commandLine.append(self).append("\" wait \"").append(file).append("\"");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &created) == FALSE) {
    return false;
  }
  ::CloseHandle(created.hThread);
  ::CloseHandle(created.hProcess);
  return true;
}

// A waiting copy of this program, left running when this one ends.
int Spawn(const char* code, const char* file) {
  if (!StartWaiting(file)) return 3;
  for (int i = 0; i < 1200 && ::GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES; ++i) ::Sleep(100);
  ::ExitProcess(static_cast<UINT>(std::strtoul(code, nullptr, 0)));
}

bool IsMode(const char* word) {
  return std::strcmp(word, "wait") == 0 || std::strcmp(word, "record") == 0 ||
         std::strcmp(word, "spawn") == 0 || std::strcmp(word, "tree") == 0;
}

}  // namespace

// The mode is the first argument that names one: started through an
// unquoted path with blanks, the path's pieces come first.
int main(int argc, char** argv) {
  int mode = 1;
  while (mode < argc && !IsMode(argv[mode])) ++mode;
  if (mode < argc && std::strcmp(argv[mode], "wait") == 0) {
    if (mode + 1 < argc) std::ofstream(argv[mode + 1], std::ios::binary) << "pid=" << ::GetCurrentProcessId() << "\n";
    ::Sleep(600000);
    return 0;
  }
  if (mode + 1 < argc && std::strcmp(argv[mode], "record") == 0) return Record(argv[mode + 1]);
  if (mode + 1 < argc && std::strcmp(argv[mode], "tree") == 0) {
    if (!StartWaiting(argv[mode + 1])) return 3;
    ::Sleep(600000);
    return 0;
  }
  if (mode + 2 < argc && std::strcmp(argv[mode], "spawn") == 0) return Spawn(argv[mode + 1], argv[mode + 2]);
  return 2;
}
