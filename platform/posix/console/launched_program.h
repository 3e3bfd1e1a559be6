// What a launch on Linux started, as the service keeps it: the launch's own
// cgroup (a scope unit's, or one the service made; everything the program
// starts stays in it), or, where there is neither, the session its first
// process leads. The first process is the service's own child while the
// service that launched it runs, so how it ended is known.
#pragma once

#include <memory>
#include <string>

#include "platform/console_session.h"
#include "platform/posix/console/first_process.h"
#include "platform/posix/console/session_records.h"

namespace platform::posix {

// Alive while the first process runs; once it has ended successfully, while
// the cgroup holds a process ("populated 1" in its cgroup.events); a first
// process that ended otherwise ends the launch at once. Found again after a
// restart (no first process): alive while the cgroup holds a process.
class CgroupProgram final : public StartedProgram {
 public:
  // `unifiedRoot`: where the unified hierarchy is mounted; `path`: the
  // cgroup's path in it, as /proc/<pid>/cgroup shows it. `removeWhenEmpty`:
  // the service made the cgroup, and Running removes it once it sees nothing
  // run in it (systemd removes its scopes itself). `first`: nullptr for a launch found
  // again.
  CgroupProgram(const std::string& unifiedRoot, std::string path, std::unique_ptr<FirstProcess> first,
                bool removeWhenEmpty, std::string procRoot = "/proc");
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
// which is the session's identifier, cannot be taken by another process;
// for a launch found again after a restart, a process that took the
// session's number is told apart by its start time. A process that leaves
// the session is lost from sight. The entry's record (session_records.h)
// is kept while the launch lives, for a restarted service, and removed when
// it ends.
class SessionProgram final : public StartedProgram {
 public:
  // A new launch: `first` leads session `first->Pid()` and runs as `uid`.
  SessionProgram(std::unique_ptr<FirstProcess> first, uid_t uid, std::string procRoot = "/proc");
  // A launch found again from its record; its first process is unknown.
  explicit SessionProgram(const SessionMark& mark, std::string procRoot = "/proc");
  // Records the launch in `records` under `entryName`, and removes the
  // record when Running sees the launch end.
  void KeepRecord(std::shared_ptr<const SessionRecords> records, std::string entryName);
  // The same for a launch found again from its record, which is there.
  void FollowRecord(std::shared_ptr<const SessionRecords> records, std::string entryName);
  bool Running() override;
  bool Holds(std::uint32_t pid) override;
  std::uint32_t FirstPid() const override;

 private:
  bool Alive();
  bool SessionHasLaunchProcesses();
  bool HoldsProcess(int proc, pid_t pid);
  std::unique_ptr<FirstProcess> first_;  // nullptr for a launch found again
  SessionMark mark_;
  std::string procRoot_;
  std::shared_ptr<const SessionRecords> records_;
  std::string entryName_;
};

// Whether the cgroup at `folder` holds any process now.
bool CgroupPopulated(const std::string& folder);

// The path of process `pid` in the unified cgroup hierarchy (its "0::"
// line), or empty.
std::string CgroupPathOf(const std::string& procRoot, pid_t pid);

}  // namespace platform::posix
