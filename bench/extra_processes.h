// The benchmarks' own option --extra=<n>: how many processes of another user
// to start beside what is measured (2,000 when not given). Taken out of the
// arguments before Google Benchmark reads them.
#pragma once

#include <cstdlib>
#include <cstring>

namespace bench {

inline int ExtraProcesses(int& argc, char** argv) {
  int extra = 2000;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--extra=", 8) == 0) {
      extra = std::atoi(argv[i] + 8);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return extra;
}

}  // namespace bench
