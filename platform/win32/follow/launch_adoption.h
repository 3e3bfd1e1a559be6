// Whether a restarted service adopts an entry's recorded launch, and how it
// follows it then: the rule alone, over what was seen of the launch now.
// Free of Windows headers, so the native tests can table it.
#pragma once

#include <cstddef>

#include "platform/win32/follow/launch_record.h"

namespace platform::win32 {

// What runs now of a recorded launch.
struct RecordedLaunchNow {
  // The recorded job could be opened (real Windows drops the name of a job
  // that is not permanent with its last handle, processes or not).
  bool jobOpened = false;
  // The opened job holds a process.
  bool jobHoldsProcesses = false;
  // A process with the first process's id and creation time runs.
  bool firstRuns = false;
  // How many recorded processes, besides the first, run with their
  // recorded creation time.
  std::size_t recordedRunning = 0;
};

enum class Adoption {
  None,                 // the launch has ended, or how cannot be learnt
  FollowFirstProcess,   // its first process runs: followed as the service's own launch
  WhileJobHolds,        // it handed over: alive while its job holds a process
  WhileRecordedRun,     // it handed over, its job is gone: alive while recorded processes run
};

// - First process not handed over: adopted while it runs (its exit code
//   then decides, as for the service's own launch); gone, it ended in a way
//   the service cannot learn, which ends the launch as a crash does, and
//   what it left does not count.
// - Handed over: alive while anything of it runs; the job says so where it
//   opens, the recorded processes where it does not.
Adoption AdoptionOf(const LaunchRecord& record, const RecordedLaunchNow& now);

}  // namespace platform::win32
