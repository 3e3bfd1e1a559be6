// A launch's keeper (launch_keeper.h) as the service follows it: the
// keeper is the service's own child, and its report pipe says how the
// first process ended.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/console_session.h"
#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/follow/own_child.h"

namespace platform::posix {

class KeeperProcess {
 public:
  enum class State {
    FirstRunning,  // no end of the first process reported, the keeper runs
    HandedOver,    // the first process exited 0; the keeper holds what it left
    Ended,         // the first process ended otherwise, or the keeper is gone
  };

  // `keeper`: the keeper as the service's child (handed to the child reaper
  // when this object goes while it runs); `reports`: the read end of its
  // non-blocking report pipe; `firstPid`: as the keeper told it, or -1.
  KeeperProcess(std::unique_ptr<OwnChild> keeper, ScopedFd reports, pid_t firstPid);

  // Never waits: the keeper is looked at first, so that every report of a
  // keeper that has ended is in the pipe when it is read.
  State Check();
  // Reaps the keeper once it has ended.
  void Reap() { keeper_->Reap(); }
  pid_t Pid() const { return keeper_->Pid(); }
  pid_t FirstPid() const { return firstPid_; }
  // How the first process ended and how many processes the keeper still had
  // then, as the keeper reported them; Unknown when it reported no end.
  LaunchEnd End() const;

 private:
  void ReadReports();
  std::unique_ptr<OwnChild> keeper_;
  ScopedFd reports_;
  pid_t firstPid_;
  std::optional<int> firstStatus_;  // the first process's wait status
  std::int32_t leftovers_ = 0;
};

}  // namespace platform::posix
