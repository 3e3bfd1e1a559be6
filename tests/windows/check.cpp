#include "check.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace wintest {

bool T::That(bool ok, const char* expression, const char* file, int line) {
  return ok || Record(expression, file, line);
}

bool T::Record(const std::string& what, const char* file, int line) {
  ++failures_;
  std::printf("  %s:%d: check failed: %s\n", file, line, what.c_str());
  std::fflush(stdout);
  return false;
}

namespace {

bool RunOne(const Case& c) {
  std::printf("[ RUN    ] %s\n", c.name);
  std::fflush(stdout);
  T t;
  try {
    c.run(t);
  } catch (const std::exception& e) {
    t.That(false, e.what(), c.name, 0);
  }
  std::printf("[ %s ] %s\n", t.Failed() ? "FAILED" : "    OK", c.name);
  std::fflush(stdout);
  return !t.Failed();
}

}  // namespace

int RunCases(int argc, char** argv, const std::vector<Case>& cases) {
  int passed = 0;
  int failed = 0;
  bool found = argc < 2;
  for (const Case& c : cases) {
    if (argc >= 2 && std::strcmp(argv[1], c.name) != 0) continue;
    found = true;
    (RunOne(c) ? passed : failed)++;
  }
  if (!found) {
    std::printf("no case named %s\n", argv[1]);
    return 2;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace wintest
