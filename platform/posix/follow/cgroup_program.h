// A launch followed by its own cgroup (a scope unit's, or one the service
// made; everything the program starts stays in it). The first process is
// the service's own child while the service that launched it runs. The
// launch keeps its record (launch_records.h) for a restarted service, which
// finds it again from that record alone (launch_adoption.h).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_session.h"
#include "platform/posix/follow/launch_ending.h"
#include "platform/posix/follow/launch_records.h"
#include "platform/posix/follow/own_child.h"
#include "platform/posix/follow/process_marks.h"
#include "platform/posix/follow/watched_launch.h"

namespace platform::posix {

// Alive while the first process runs; once it has ended successfully, while
// the cgroup holds a process ("populated 1" in its cgroup.events); a first
// process that ended otherwise ends the launch at once, and what the cgroup
// still holds is counted as left behind. Ended by the service (EndAll), it
// is alive while anything of it is left, for a few looks at most. Once
// ended, the first process is reaped and its pidfd closed, and the watchdog
// socket goes.
class CgroupProgram final : public WatchedLaunch {
 public:
  // A launch this service started. `unifiedRoot`: where the unified
  // hierarchy is mounted; `path`: the cgroup's path in it, as
  // /proc/<pid>/cgroup shows it. `removeWhenEmpty`: the service made the
  // cgroup, and Running removes it once the launch has ended and the cgroup
  // is empty (systemd removes its scopes itself).
  CgroupProgram(const std::string& unifiedRoot, std::string path, std::unique_ptr<OwnChild> first,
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
  // The first process while it is the service's child, and what the
  // cgroup and those beneath it list in their cgroup.procs.
  std::vector<std::uint32_t> Processes() override;
  // Kills everything the cgroup holds (launch_ending.h).
  bool EndAll() override;
  std::uint32_t FirstPid() const override;

 private:
  bool FirstRuns();
  bool StillEnding(bool firstRuns);
  bool Ends(LaunchEnd end);
  std::string folder_;
  std::string path_;
  std::unique_ptr<OwnChild> first_;  // the service's child, until it has ended
  ProcessMark foundFirst_;               // followed by its mark in a launch found again
  pid_t firstPid_ = 0;
  std::optional<LaunchEnd> failedFirst_;  // the first process ended other than with exit 0
  bool removeWhenEmpty_ = false;
  std::string procRoot_;
  KeptRecord record_;
  std::optional<Ending> ending_;  // since EndAll
  std::optional<LaunchEnd> end_;
};

}  // namespace platform::posix
