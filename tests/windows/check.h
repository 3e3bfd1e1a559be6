// A very small test harness for the cross-compiled Windows tests (no test
// framework is available for the Windows toolchain). A program holds a table
// of named cases; run with a case name it runs that one case in a fresh
// process, without arguments it runs them all. It prints one line per case
// and closes with "N passed, N failed, N skipped". The exit code is 0 when
// every case passed, kSkipExitCode when none failed but some could not run
// here (ctest then reports the test as skipped), and 1 otherwise.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace wintest {

// The outcome of one case: checks record failures and the case goes on.
class T {
 public:
  bool That(bool ok, const char* expression, const char* file, int line);
  template <typename A, typename B>
  bool Equal(const A& actual, const B& expected, const char* expression, const char* file,
             int line) {
    if (actual == expected) return true;
    std::ostringstream what;
    what << expression << "\n    actual:   " << actual << "\n    expected: " << expected;
    return Record(what.str(), file, line);
  }
  bool Failed() const { return failures_ > 0; }
  // Ends nothing by itself: the case returns after saying why it cannot run.
  void Skip(const std::string& reason);
  bool Skipped() const { return skipped_; }

 private:
  bool Record(const std::string& what, const char* file, int line);
  int failures_ = 0;
  bool skipped_ = false;
};

inline constexpr int kSkipExitCode = 77;

struct Case {
  const char* name;
  void (*run)(T& t);
};

int RunCases(int argc, char** argv, const std::vector<Case>& cases);

}  // namespace wintest

#define CHECK(cond) t.That(static_cast<bool>(cond), #cond, __FILE__, __LINE__)
#define CHECK_EQ(actual, expected) \
  t.Equal((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)
