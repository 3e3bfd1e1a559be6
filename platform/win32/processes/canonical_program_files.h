// Program files on Windows: a spelling made canonical (full path: forward
// slashes, ".\" and ".." resolved; then long names) with the file's identity
// (volume serial number and file index), so a process whose image is that
// file is recognised however either side spells it, and only then.
#pragma once

#include "platform/program_files.h"

namespace platform::win32 {

class WinProgramFiles final : public ProgramFiles {
 public:
  // Fills `device` and `inode` with the file's volume serial number and file
  // index (both 0 when they cannot be read), and `shortPath` with the 8.3
  // form of the path where it differs.
  ResolvedProgram Resolve(const std::vector<std::string>& candidates) override;
  // The image file the kernel recorded for the process has the program's
  // identity. The process's own memory never decides it.
  bool RunsFile(std::uint32_t pid, const ResolvedProgram& program) override;
  std::string ChangeableByUsers(const std::string& path) override;
};

}  // namespace platform::win32
