// The job object of a watch entry's launches: what the service started, and
// everything that started in turn, counted by the system.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console_session.h"
#include "platform/win32/base/handles.h"

namespace platform::win32 {

// Creates the named job, or opens the one an earlier launch made, but only
// when the service's own accounts own it (a job another user made under that
// name is not used: its processes are not the service's). Otherwise an
// unnamed job; an invalid handle when even that fails. `existed`, if given,
// tells whether the job was there already.
KernelHandle CreateEntryJob(const std::string& name, bool* existed = nullptr);

// Opens the named job for counting, if the service's accounts own it.
KernelHandle OpenEntryJob(const std::string& name);

// A process by its id and creation time, which together never name two
// processes.
struct JobMember {
  DWORD pid = 0;
  std::uint64_t created = 0;
};

// The processes the job holds now (those that can still be asked for their
// creation time).
std::vector<JobMember> MembersOf(HANDLE job);

// One launch in the entry's job.
// - With its first process: alive while that process runs; once it has
//   ended with exit code 0 (it handed over, as a launcher or a batch file
//   does), while the job holds a process of this launch; once it has ended
//   with any other code (a crash, a kill), not at all, whatever it left.
// - Found again after a restart (no first process): while the job holds a
//   process.
// - Without a job (the system would not nest one): while the first process
//   runs.
// Processes the job held before this launch (`earlier`, left by an ended
// launch of the same entry) are never this launch's.
class JobProgram final : public StartedProgram {
 public:
  JobProgram(KernelHandle job, KernelHandle process, std::vector<JobMember> earlier = {})
      : job_(std::move(job)), process_(std::move(process)), earlier_(std::move(earlier)) {}
  bool Running() override;
  LaunchEnd End() const override;
  // IsProcessInJob for the process; without a job, whether it is the running
  // first process.
  bool Holds(std::uint32_t pid) override;
  std::uint32_t FirstPid() const override;

 private:
  bool HoldsOwnProcess();
  bool IsEarlier(DWORD pid, HANDLE process) const;
  bool FirstProcessRuns() const;

  KernelHandle job_;
  KernelHandle process_;
  std::vector<JobMember> earlier_;
};

}  // namespace platform::win32
