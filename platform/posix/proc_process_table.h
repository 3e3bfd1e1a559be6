// The process table read from /proc: one directory walk per snapshot, one
// read of each process's exe link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_table.h"
#include "scoped_fd.h"

namespace platform::posix {

// The exe link may not be read (another user's process when not root):
// OpenProcess fails and fills record.exeFile with the file name of the first
// argument, else the stat name. A kernel thread or zombie, which has no
// executable (its link is missing, or unreadable when not root): OpenProcess
// succeeds and QueryImagePath fails, for an empty name.
// The process has gone: OpenProcess fails and record.exeFile stays empty.
class ProcProcessTable final : public ProcessTable {
 public:
  ProcProcessTable();
  ~ProcProcessTable() override;

  Handle OpenSnapshot() override;
  bool FirstProcess(Handle snapshot, ProcessRecord& record) override;
  bool NextProcess(Handle snapshot, ProcessRecord& record) override;
  Handle OpenProcess(ProcessRecord& record) override;
  bool QueryImagePath(Handle process, std::string& path) override;
  void Close(Handle handle) override;

  // What every handle points to; defined with the bindings.
  struct TableHandle;

 private:
  struct OpenedProcess;
  static constexpr std::size_t kMaxSpare = 4;

  std::unique_ptr<OpenedProcess> TakeSpare();
  bool NameWithoutAccess(ProcessRecord& record) const;
  bool ReadSmallFile(const char* relative, std::string& text) const;

  ScopedFd proc_;  // /proc, opened once, for the *at() calls
  std::vector<std::unique_ptr<OpenedProcess>> spare_;
};

}  // namespace platform::posix
