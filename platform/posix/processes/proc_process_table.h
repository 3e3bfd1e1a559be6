// The process table read from /proc: one directory walk per snapshot, one
// read of each process's exe link.
#pragma once

#include <memory>

#include "platform/posix/base/scoped_fd.h"
#include "platform/process_table.h"

namespace platform::posix {

// Reading a process's path:
// - the exe link cannot be read (another user's process when not root):
//   NotOpened, with record.exeFile set to the file name of the first
//   argument, else the stat name;
// - a kernel thread or zombie, which has no executable (its link is missing,
//   or unreadable when not root): Unreadable, for an empty name;
// - the process has gone since the walk saw it: Gone.
class ProcProcessTable final : public ProcessTable {
 public:
  ProcProcessTable();
  std::unique_ptr<ProcessSnapshot> TakeSnapshot() override;

 private:
  ScopedFd proc_;  // /proc, opened once, for the *at() calls of every snapshot
};

}  // namespace platform::posix
