// The helper program of the Windows tests.
//   vessik_win_helper wait [FILE]     writes "pid=<its pid>" to FILE (if given)
//                                     once it runs, then stays until it is
//                                     terminated (600 s at most)
//   vessik_win_helper record FILE     writes its current folder and USERPROFILE
//                                     to FILE, one line each, then exits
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

}  // namespace

// The mode is the first argument that names one: started through an
// unquoted path with blanks, the path's pieces come first.
int main(int argc, char** argv) {
  int mode = 1;
  while (mode < argc && std::strcmp(argv[mode], "wait") != 0 && std::strcmp(argv[mode], "record") != 0) ++mode;
  if (mode < argc && std::strcmp(argv[mode], "wait") == 0) {
    if (mode + 1 < argc) std::ofstream(argv[mode + 1], std::ios::binary) << "pid=" << ::GetCurrentProcessId() << "\n";
    ::Sleep(600000);
    return 0;
  }
  if (mode + 1 < argc && std::strcmp(argv[mode], "record") == 0) return Record(argv[mode + 1]);
  return 2;
}
