// What the Linux benchmarks of whole checks share.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/console_session.h"

namespace bench {

// The benchmarks' own option --extra=<n>: how many processes of another user
// to start beside what is measured (2,000 when not given). Taken out of the
// arguments before Google Benchmark reads them.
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

// Every entry's launch runs, so nobody is ever asked for.
class UnaskedConsole final : public platform::ConsoleSession {
 public:
  std::unique_ptr<platform::ConsoleUser> QueryConsoleUser() override { return nullptr; }
  platform::StartAttempt Launch(const platform::ConsoleUser&, const platform::LaunchOptions&) override {
    return {};
  }
  std::unique_ptr<platform::StartedProgram> FindStarted(const std::string&) override { return nullptr; }
  platform::ConsoleDescription DescribeConsole() override { return {}; }
};

}  // namespace bench
