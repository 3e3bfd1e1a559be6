// One launch of a watch entry, followed through its job object and its
// first process, and kept in its launch record until it ends.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/console_session.h"
#include "platform/win32/base/handles.h"
#include "platform/win32/follow/launch_record.h"
#include "platform/win32/follow/launch_records.h"

namespace platform::win32 {

// - First process running: the launch is alive.
// - First process ended with exit code 0 (it handed over, as a launcher or
//   a batch file does): alive while the job holds a process; without a job
//   (the system would not nest one, or after a restart its name was gone),
//   while a recorded process runs with its recorded creation time.
// - First process ended with any other code (a crash, a kill), or in a way
//   that cannot be learnt: ended, whatever it left.
// While alive, the record follows the launch's processes and its handing
// over. Once ended, the job is made temporary (its name goes with its last
// handle), the record is removed, and nothing of the launch stays open.
class JobProgram final : public StartedProgram {
 public:
  // `job` and `process` may be invalid (no job; first process not
  // followed). `record` says the launch as it was recorded; `records`
  // (nullable) is where it is kept.
  JobProgram(std::string entryName, KernelHandle job, KernelHandle process, LaunchRecord record,
             std::shared_ptr<LaunchRecords> records);
  bool Running() override;
  LaunchEnd End() const override { return end_; }
  // IsProcessInJob for the process; without a job, whether it is the
  // running first process or a recorded one.
  bool Holds(std::uint32_t pid) override;
  // The job's process ids, in one query; without a job, the recorded
  // processes that still run with their recorded creation time.
  std::vector<std::uint32_t> Processes() override;
  // TerminateJobObject on the launch's job; without a job, each recorded
  // process that still runs with its recorded creation time. False when a
  // process of the launch could not be told to end.
  bool EndAll() override;
  // The first process while it is followed; 0 for an adopted launch that
  // had handed over.
  std::uint32_t FirstPid() const override { return firstPid_; }
  // The recorded user's SID and the launch's session; unknown where the
  // record names no user.
  SessionUser RunsAs() const override { return {record_.user, std::to_string(record_.session)}; }

 private:
  // False once the launch has ended; `end_` then says how.
  bool StillAlive();
  bool AnythingOfItRuns();
  std::uint32_t LeftBehind();
  void FollowProcesses();
  void Finish();
  void Save();

  std::string entryName_;
  KernelHandle job_;
  KernelHandle process_;
  LaunchRecord record_;
  std::shared_ptr<LaunchRecords> records_;
  std::uint32_t firstPid_ = 0;
  bool ended_ = false;
  LaunchEnd end_;
};

}  // namespace platform::win32
