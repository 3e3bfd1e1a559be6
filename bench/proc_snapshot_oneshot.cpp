// One /proc snapshot as a tick takes it, then out: prints the identifiers of
// the processes whose name is the given path (letter case ignored), the way
// pidof prints those of a program, so the two can be timed side by side.
#include <cstdio>
#include <string>

#include "platform/posix/processes/proc_process_table.h"
#include "platform/text.h"
#include "supervision/process_list.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s /full/path/of/program\n", argv[0]);
    return 2;
  }
  const std::string wanted = platform::AsciiLower(argv[1]);
  platform::posix::ProcProcessTable table;
  supervision::ProcessList list;
  supervision::BuildProcessList(table, list);
  bool found = false;
  for (const supervision::ProcessItem& item : list) {
    if (platform::AsciiLower(item.name) != wanted) continue;
    std::printf(found ? " %u" : "%u", item.pid);
    found = true;
  }
  if (found) std::printf("\n");
  return found ? 0 : 1;
}
