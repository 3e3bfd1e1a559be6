// The helper program of the Windows tests.
//   vessik_win_helper wait [FILE]     creates FILE (if given) once it runs, then
//                                     stays until it is terminated (600 s at most)
//   vessik_win_helper record FILE     writes its current folder and USERPROFILE
//                                     to FILE, one line each, then exits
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

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "wait") == 0) {
    if (argc >= 3) std::ofstream(argv[2], std::ios::binary) << "running\n";
    ::Sleep(600000);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "record") == 0) return Record(argv[2]);
  return 2;
}
