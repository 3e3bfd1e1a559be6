// What a launch on Linux started, as the service keeps it: the launch's own
// cgroup (a scope unit's, or one the service made; everything the program
// starts stays in it), or, where there is neither, its keeper. The first
// process, or the keeper that reports how it ended, is the service's own
// child while the service that launched it runs.
#pragma once

#include <memory>
#include <string>

#include "platform/console_session.h"
#include "platform/posix/console/first_process.h"
#include "platform/posix/console/keeper_process.h"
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
  LaunchEnd End() const override;
  bool Holds(std::uint32_t pid) override;
  std::uint32_t FirstPid() const override;

 private:
  std::string folder_;
  std::string path_;
  std::unique_ptr<FirstProcess> first_;
  bool removeWhenEmpty_;
  std::string procRoot_;
};

// A launch no cgroup follows, followed by its keeper (launch_keeper.h).
// Alive while the first process runs; once it has exited 0, while the keeper
// has a child (everything the launch left is reparented to it, a daemon in a
// session of its own included); a first process that ended otherwise ends
// the launch at once. The launch holds the processes whose parent chain
// reaches the keeper: no other user's process can join it. The entry's
// record (session_records.h) is kept while the launch lives, for a restarted
// service, and removed when it ends; a launch found again from it lives
// while its keeper does.
class SessionProgram final : public StartedProgram {
 public:
  explicit SessionProgram(std::unique_ptr<KeeperProcess> keeper, std::string procRoot = "/proc");
  // A launch found again from its record; its first process is unknown.
  explicit SessionProgram(const SessionMark& mark, std::string procRoot = "/proc");
  // Records the launch in `records` under `entryName`, and removes the
  // record when Running sees the launch end.
  void KeepRecord(std::shared_ptr<const SessionRecords> records, std::string entryName);
  // The same for a launch found again from its record, which is there.
  void FollowRecord(std::shared_ptr<const SessionRecords> records, std::string entryName);
  bool Running() override;
  LaunchEnd End() const override;
  bool Holds(std::uint32_t pid) override;
  std::uint32_t FirstPid() const override;

 private:
  bool Alive();
  bool KeeperRuns(int proc);
  std::unique_ptr<KeeperProcess> keeper_;  // nullptr for a launch found again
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
