// A process the service forked for a launch and still owns as its child: the
// launch's first process, or its keeper. It is kept unreaped until how it
// ended has been read: for a first process, a zero exit hands over (a
// launcher, a script that started the program), anything else ends the
// launch; for a keeper, only whether it still runs counts.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>

#include "platform/console_session.h"
#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/follow/child_reaper.h"

namespace platform::posix {

class OwnChild {
 public:
  enum class State { Running, EndedSuccessfully, EndedOtherwise };

  // `pidfd` refers to `pid`, a child of the service not yet reaped. `reaper`
  // takes the child over when this object goes while the child still runs.
  OwnChild(ScopedFd pidfd, pid_t pid, std::shared_ptr<ChildReaper> reaper);
  // Reaps the child if it has ended, else hands it to the reaper: the
  // service leaves no zombie behind.
  ~OwnChild();
  OwnChild(const OwnChild&) = delete;
  OwnChild& operator=(const OwnChild&) = delete;

  // How the process stands now. Never waits. An ended process is left
  // unreaped (its pid cannot be given to another process) until Reap.
  State Check();
  // Reaps the process once it has ended; does nothing while it runs.
  void Reap();
  pid_t Pid() const { return pid_; }
  // How the process ended (its exit code, or the signal that ended it), as
  // far as Check has seen it; Unknown while it runs or when someone else
  // reaped it. leftBehind is always 0: the process does not know its launch.
  LaunchEnd How() const { return how_; }

 private:
  ScopedFd pidfd_;
  pid_t pid_;
  std::shared_ptr<ChildReaper> reaper_;
  std::optional<State> ended_;
  LaunchEnd how_;
  bool reaped_ = false;
};

}  // namespace platform::posix
