// What a launch on Linux started, as the service keeps it: the launch's own
// cgroup (a scope unit's, or one the service made; everything the program
// starts stays in it), or, where there is neither, its keeper. The first
// process, or the keeper that reports how it ended, is the service's own
// child while the service that launched it runs. Each launch keeps its
// record (launch_records.h) for a restarted service, which finds it again
// from that record alone (launch_adoption.h).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/console_session.h"
#include "platform/posix/follow/first_process.h"
#include "platform/posix/follow/keeper_process.h"
#include "platform/posix/follow/launch_records.h"
#include "platform/posix/follow/process_marks.h"

namespace platform::posix {

// Alive while the first process runs; once it has ended successfully, while
// the cgroup holds a process ("populated 1" in its cgroup.events); a first
// process that ended otherwise ends the launch at once, and what the cgroup
// still holds is counted as left behind. Once ended, the first process is
// reaped and its pidfd closed.
class CgroupProgram final : public StartedProgram {
 public:
  // A launch this service started. `unifiedRoot`: where the unified
  // hierarchy is mounted; `path`: the cgroup's path in it, as
  // /proc/<pid>/cgroup shows it. `removeWhenEmpty`: the service made the
  // cgroup, and Running removes it once the launch has ended and the cgroup
  // is empty (systemd removes its scopes itself).
  CgroupProgram(const std::string& unifiedRoot, std::string path, std::unique_ptr<FirstProcess> first,
                bool removeWhenEmpty, std::string procRoot = "/proc");
  // A launch found again from its record: handed over, it lives while the
  // cgroup holds a process; else while its first process runs as marked,
  // and when that ends (how cannot be learnt across a restart) the launch
  // ends as after a crash. Changes nothing: no record, no folder.
  CgroupProgram(const std::string& unifiedRoot, const LaunchRecord& found, std::string procRoot = "/proc");
  // Keeps `record` (already written) up to date from here on.
  void KeepRecord(KeptRecord record) { record_ = std::move(record); }
  bool Running() override;
  LaunchEnd End() const override;
  bool Holds(std::uint32_t pid) override;
  std::uint32_t FirstPid() const override;

 private:
  bool FirstEnded(LaunchEnd how);
  bool Ends(LaunchEnd end);
  std::string folder_;
  std::string path_;
  std::unique_ptr<FirstProcess> first_;  // the service's child, until it has ended
  ProcessMark foundFirst_;               // followed by its mark in a launch found again
  pid_t firstPid_ = 0;
  bool removeWhenEmpty_ = false;
  std::string procRoot_;
  KeptRecord record_;
  std::optional<LaunchEnd> end_;
};

// A launch no cgroup follows, followed by its keeper (launch_keeper.h).
// Alive while the first process runs; once it has exited 0, while the keeper
// has a child (everything the launch left is reparented to it, a daemon in a
// session of its own included); a first process that ended otherwise ends
// the launch at once, and the keeper exits. The launch holds the processes
// whose parent chain reaches the keeper: no other user's process can join
// it. Once ended, the keeper is reaped and its pidfd and pipe closed.
class SessionProgram final : public StartedProgram {
 public:
  explicit SessionProgram(std::unique_ptr<KeeperProcess> keeper, std::string procRoot = "/proc");
  // A launch found again from its record: alive while its keeper runs as
  // marked. The keeper exits when its first process ends other than with
  // exit 0, so a keeper that runs without its first process was handed over.
  explicit SessionProgram(const LaunchRecord& found, std::string procRoot = "/proc");
  // The keeper as its record names it.
  ProcessMark KeeperMark() const { return keeperMark_; }
  // Keeps `record` (already written) up to date from here on.
  void KeepRecord(KeptRecord record) { record_ = std::move(record); }
  bool Running() override;
  LaunchEnd End() const override;
  bool Holds(std::uint32_t pid) override;
  std::uint32_t FirstPid() const override;

 private:
  bool FollowedAlive();
  bool FoundAlive();
  std::unique_ptr<KeeperProcess> keeper_;  // nullptr for a launch found again, and once ended
  ProcessMark keeperMark_;
  ProcessMark foundFirst_;
  pid_t firstPid_ = 0;
  bool handedOver_ = false;
  std::string procRoot_;
  KeptRecord record_;
  std::optional<LaunchEnd> end_;
};

}  // namespace platform::posix
