// Program files on Windows: a spelling made canonical (full path: forward
// slashes, ".\" and ".." resolved; then long names), so a process whose image
// is that file is recognised however the configuration spells it.
#pragma once

#include "platform/program_files.h"

namespace platform::win32 {

class WinProgramFiles final : public ProgramFiles {
 public:
  ResolvedProgram Resolve(const std::vector<std::string>& candidates) override;
  // The kernel's image name is the file's path; nothing more to compare.
  bool RunsFile(std::uint32_t pid, const ResolvedProgram& program) override;
  std::string ChangeableByUsers(const std::string& path) override;
};

}  // namespace platform::win32
