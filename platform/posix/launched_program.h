// What a launch on Linux started, as the service keeps it: the launch's scope
// unit (everything the program starts stays in it), or, where systemd cannot
// make one, a descriptor of the program's first process.
#pragma once

#include <string>

#include "platform/console_session.h"
#include "scoped_fd.h"

namespace platform::posix {

// Running while the scope's cgroup holds a process ("populated 1" in its
// cgroup.events); a removed cgroup has ended.
class ScopeProgram final : public StartedProgram {
 public:
  explicit ScopeProgram(std::string cgroupFolder) : folder_(std::move(cgroupFolder)) {}
  bool Running() override;

 private:
  std::string folder_;
};

// Running until the process has ended; a pidfd never names a reused pid.
// An invalid descriptor (a kernel without pidfds) never runs.
class PidfdProgram final : public StartedProgram {
 public:
  explicit PidfdProgram(ScopedFd pidfd) : pidfd_(std::move(pidfd)) {}
  bool Running() override;

 private:
  ScopedFd pidfd_;
};

// Whether the cgroup at `folder` holds any process now.
bool CgroupPopulated(const std::string& folder);

}  // namespace platform::posix
