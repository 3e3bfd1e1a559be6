// The job object of a watch entry's launches: what the service started, and
// everything that started in turn, counted by the system.
#pragma once

#include <windows.h>

#include <string>

#include "platform/console_session.h"
#include "platform/win32/handles.h"

namespace platform::win32 {

// Creates the named job, or opens the one an earlier launch made, but only
// when the service's own accounts own it (a job another user made under that
// name is not used: its processes are not the service's). Otherwise an
// unnamed job; an invalid handle when even that fails.
KernelHandle CreateEntryJob(const std::string& name);

// Opens the named job for counting, if the service's accounts own it.
KernelHandle OpenEntryJob(const std::string& name);

// Running while the job holds a process; where there is no job (or it
// cannot be asked), while the first process runs.
class JobProgram final : public StartedProgram {
 public:
  JobProgram(KernelHandle job, KernelHandle process)
      : job_(std::move(job)), process_(std::move(process)) {}
  bool Running() override;
  bool Holds(std::uint32_t) override { return false; }
  std::uint32_t FirstPid() const override;

 private:
  KernelHandle job_;
  KernelHandle process_;
};

}  // namespace platform::win32
