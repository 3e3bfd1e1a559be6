// What a launch on Linux started, as the service keeps it: the launch's own
// cgroup (a scope unit's, or one the service made; everything the program
// starts stays in it), or, where there is neither, the session its first
// process leads. The first process is the service's own child while the
// service that launched it runs, so how it ended is known.
#pragma once

#include <memory>
#include <string>

#include "first_process.h"
#include "platform/console_session.h"

namespace platform::posix {

// Alive while the first process runs; once it has ended successfully, while
// the cgroup holds a process ("populated 1" in its cgroup.events); a first
// process that ended otherwise ends the launch at once. Found again after a
// restart (no first process): alive while the cgroup holds a process.
class CgroupProgram final : public StartedProgram {
 public:
  // `unifiedRoot`: where the unified hierarchy is mounted; `path`: the
  // cgroup's path in it, as /proc/<pid>/cgroup shows it. `removeWhenEmpty`:
  // the service made the cgroup and removes it once nothing runs in it
  // (systemd removes its scopes itself). `first`: nullptr for a launch found
  // again.
  CgroupProgram(const std::string& unifiedRoot, std::string path, std::unique_ptr<FirstProcess> first,
                bool removeWhenEmpty, std::string procRoot = "/proc");
  ~CgroupProgram() override;
  bool Running() override;
  bool Holds(std::uint32_t pid) override;
  std::uint32_t FirstPid() const override;

 private:
  std::string folder_;
  std::string path_;
  std::unique_ptr<FirstProcess> first_;
  bool removeWhenEmpty_;
  std::string procRoot_;
};

// Alive while the first process runs; once it has ended successfully, while
// a process of the launch is left in the session it led: one that runs as
// the launched user and started no earlier than the first process. The
// ended first process stays unreaped while the launch lives, so its pid,
// which is the session's identifier, cannot be taken by another process.
// A process that leaves the session is lost from sight.
class SessionProgram final : public StartedProgram {
 public:
  // `first` leads session `first->Pid()` and runs as `uid`.
  SessionProgram(std::unique_ptr<FirstProcess> first, uid_t uid, std::string procRoot = "/proc");
  bool Running() override;
  bool Holds(std::uint32_t pid) override;
  std::uint32_t FirstPid() const override;

 private:
  bool SessionHasLaunchProcesses();
  bool HoldsOther(int proc, const std::string& pid) const;
  std::unique_ptr<FirstProcess> first_;
  pid_t session_;
  uid_t uid_;
  std::string procRoot_;
  unsigned long long startTime_;  // of the first process, in clock ticks since boot
};

// Whether the cgroup at `folder` holds any process now.
bool CgroupPopulated(const std::string& folder);

// The path of process `pid` in the unified cgroup hierarchy (its "0::"
// line), or empty.
std::string CgroupPathOf(const std::string& procRoot, pid_t pid);

}  // namespace platform::posix
