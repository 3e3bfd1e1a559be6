// A launch followed by its keeper, through the keeper's reports while the
// service that launched it runs (keeper_process.h). The launch keeps its
// record (launch_records.h) for a restarted service, which finds it again
// from that record alone (launch_adoption.h).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_session.h"
#include "platform/posix/follow/keeper_process.h"
#include "platform/posix/follow/launch_ending.h"
#include "platform/posix/follow/launch_records.h"
#include "platform/posix/follow/process_marks.h"
#include "platform/posix/follow/watched_launch.h"

namespace platform::posix {

// A launch no cgroup follows, followed by its keeper (launch/launch_keeper.h).
// Alive while the first process runs; once it has exited 0, while the keeper
// has a child (everything the launch left is reparented to it, a daemon in a
// session of its own included); a first process that ended otherwise ends
// the launch at once, and the keeper exits. The launch holds the processes
// whose parent chain reaches the keeper: no other user's process can join
// it. Ended by the service (EndAll), it is alive while anything of it is
// left, for a few looks at most. Once ended, the keeper is reaped and its
// pidfd and pipe closed, and the watchdog socket goes.
class KeeperProgram final : public WatchedLaunch {
 public:
  explicit KeeperProgram(std::unique_ptr<KeeperProcess> keeper, std::string procRoot = "/proc");
  // A launch found again from its record: alive while its keeper runs as
  // marked. The keeper exits when its first process ends other than with
  // exit 0, so a keeper that runs without its first process was handed over.
  explicit KeeperProgram(const LaunchRecord& found, std::string procRoot = "/proc");
  // The keeper as its record names it.
  ProcessMark KeeperMark() const { return keeperMark_; }
  // Keeps `record` (already written) up to date from here on.
  void KeepRecord(KeptRecord record) { record_ = std::move(record); }
  bool Running() override;
  LaunchEnd End() const override;
  bool Holds(std::uint32_t pid) override;
  // The keeper's descendants, as deep as Holds looks, found from the keeper
  // down (process_children.h); where the kernel keeps no children lists,
  // from one pass over /proc (process_tree.h).
  std::vector<std::uint32_t> Processes() override;
  // Ends the keeper's tree (launch_ending.h).
  bool EndAll() override;
  std::uint32_t FirstPid() const override;

 private:
  std::optional<LaunchEnd> FollowedEnd();
  std::optional<LaunchEnd> FoundEnd();
  bool StillEnding();
  bool Ends(LaunchEnd end);
  std::unique_ptr<KeeperProcess> keeper_;  // nullptr for a launch found again, and once ended
  ProcessMark keeperMark_;
  ProcessMark foundFirst_;
  pid_t firstPid_ = 0;
  bool handedOver_ = false;
  std::string procRoot_;
  KeptRecord record_;
  std::optional<Ending> ending_;          // since EndAll
  std::optional<LaunchEnd> keeperGone_;   // how the keeper saw the launch end
  std::optional<LaunchEnd> end_;
};

}  // namespace platform::posix
