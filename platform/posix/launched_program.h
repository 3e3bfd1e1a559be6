// What a launch on Linux started, as the service keeps it: the launch's scope
// unit (everything the program starts stays in it), or, where systemd cannot
// make one, the program's first process and the session it leads.
#pragma once

#include <string>

#include "platform/console_session.h"
#include "scoped_fd.h"

namespace platform::posix {

// Running while the scope's cgroup holds a process ("populated 1" in its
// cgroup.events); a removed cgroup has ended.
class ScopeProgram final : public StartedProgram {
 public:
  // `firstPid`: the launch's first process; 0 for a scope found again.
  explicit ScopeProgram(std::string cgroupFolder, pid_t firstPid = 0)
      : folder_(std::move(cgroupFolder)), firstPid_(firstPid) {}
  bool Running() override;
  bool Holds(std::uint32_t) override { return false; }
  std::uint32_t FirstPid() const override { return static_cast<std::uint32_t>(firstPid_); }

 private:
  std::string folder_;
  pid_t firstPid_;
};

// Running while the first process runs (a pidfd never names a reused pid)
// or, once it has ended, while any process is left in the session it led:
// a launcher that starts the real program and exits is still running. A
// session's identifier is not given to another process while the session
// lasts. Only a process that leaves the session is lost from sight.
class SessionProgram final : public StartedProgram {
 public:
  SessionProgram(ScopedFd pidfd, pid_t session, std::string procRoot = "/proc")
      : pidfd_(std::move(pidfd)), session_(session), procRoot_(std::move(procRoot)) {}
  bool Running() override;
  bool Holds(std::uint32_t) override { return false; }
  std::uint32_t FirstPid() const override { return static_cast<std::uint32_t>(session_); }

 private:
  bool LeaderRuns() const;
  ScopedFd pidfd_;
  pid_t session_;
  std::string procRoot_;
};

// Whether any process under `procRoot` belongs to session `session`.
bool SessionHasProcesses(const std::string& procRoot, pid_t session);

// Whether the cgroup at `folder` holds any process now.
bool CgroupPopulated(const std::string& folder);

}  // namespace platform::posix
