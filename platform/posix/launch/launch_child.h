// The forked side of a launch. Runs between fork and exec of a process that
// may have had other threads, so it uses only async-signal-safe
// calls on data prepared before the fork.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace platform::posix {

struct KeeperName;

// What the child tells the service through the report pipe.
struct ChildReport {
  enum Kind : std::int32_t { kFailed = 2 };
  std::int32_t kind = 0;
  std::int32_t value = 0;  // the errno of the failed step
};

// The service's go-ahead, one byte: run the program in this process, or
// become the launch's keeper (launch_keeper.h) and run it in a child.
enum class Go : char { kRun = 1, kRunUnderKeeper = 2 };

// "WATCHDOG_PID=" and room for the number, an entry of the program's
// environment: the process that runs the program writes its own pid there.
struct OwnPidEntry {
  static constexpr std::size_t kNameSize = sizeof "WATCHDOG_PID=" - 1;
  char text[kNameSize + 24] = "WATCHDOG_PID=";
};

struct ChildPlan {
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* program = nullptr;        // the file execve runs
  const char* workingDirectory = nullptr;  // nullptr: keep
  uid_t uid = 0;
  gid_t gid = 0;
  const gid_t* groups = nullptr;
  std::size_t groupCount = 0;
  int stdinFd = -1;
  int outputFd = -1;  // standard output and error
  int inheritedFd = -1;  // handed over as kInheritedFd; -1: none
  int maxFd = 1024;   // highest descriptor that may be open, for old kernels
  int reportFd = -1;  // close-on-exec; receives ChildReport records
  int goFd = -1;      // read end: one byte lets the program run, end of file stops it
  int goWriteFd = -1; // the service's end, closed in the program's process
  int keeperReportFd = -1;  // close-on-exec; for KeeperReport records
  const KeeperName* keeperName = nullptr;  // the keeper's command line (launch_keeper.h)
  OwnPidEntry* watchdogPid = nullptr;      // in envp, when the program is told its pid
};

// Waits for the go-ahead, sets up the process and runs the program (under
// a keeper when told so); the errno of a step that fails goes to the report
// and the process exits 127. Works on its own copy of the plan, whose report
// descriptors may move out of the inherited descriptor's way.
[[noreturn]] void RunProgram(ChildPlan plan);

}  // namespace platform::posix
