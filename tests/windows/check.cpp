/*
 * Runs a table of named cases in order and reports on standard output. RunOne gives each case a
 * new T, which gathers failed checks and skips until the case returns or throws. RunCases tallies
 * the outcomes and derives the exit code from them.
 */
#include "check.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace wintest {

bool T::That(bool ok, const char* expression, const char* file, int line) {
  return ok || Record(expression, file, line);
}

void T::Skip(const std::string& reason) {
  skipped_ = true;
  std::printf("  skipped: %s\n", reason.c_str());
  std::fflush(stdout);
}

bool T::Record(const std::string& what, const char* file, int line) {
  ++failures_;
  std::printf("  %s:%d: check failed: %s\n", file, line, what.c_str());
  // Flushed at once so the line survives if the case then crashes the process.
  std::fflush(stdout);
  return false;
}

namespace {

enum class Outcome { Passed, Failed, Skipped };

Outcome RunOne(const Case& c) {
  std::printf("[ RUN    ] %s\n", c.name);
  std::fflush(stdout);
  T t;
  try {
    c.run(t);
  } catch (const std::exception& e) {
    // A std::exception counts as a failed check, so later cases still run.
    t.That(false, e.what(), c.name, 0);
  }
  // Failure outweighs a skip.
  const Outcome outcome =
      t.Failed() ? Outcome::Failed : (t.Skipped() ? Outcome::Skipped : Outcome::Passed);
  // Same order as Outcome, whose value is the index.
  const char* label[] = {"    OK", "FAILED", "SKIPPED"};
  std::printf("[ %s ] %s\n", label[static_cast<int>(outcome)], c.name);
  std::fflush(stdout);
  return outcome;
}

}  // namespace

int RunCases(int argc, char** argv, const std::vector<Case>& cases) {
  int counts[3] = {};  // by Outcome
  bool found = argc < 2;
  for (const Case& c : cases) {
    if (argc >= 2 && std::strcmp(argv[1], c.name) != 0) continue;
    found = true;
    ++counts[static_cast<int>(RunOne(c))];
  }
  // A mistyped name must not pass as zero failures.
  if (!found) {
    std::printf("no case named %s\n", argv[1]);
    return 2;
  }
  std::printf("%d passed, %d failed, %d skipped\n", counts[0], counts[1], counts[2]);
  if (counts[1] > 0) return 1;
  return counts[2] > 0 ? kSkipExitCode : 0;
}

}  // namespace wintest
