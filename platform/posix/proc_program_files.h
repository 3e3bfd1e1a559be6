// Program files on Linux: a program token resolved as the launch resolves it
// (the search path for a word without '/', then every symbolic link), and a
// running process's file compared by device and inode through /proc.
#pragma once

#include <string>

#include "platform/program_files.h"

namespace platform::posix {

class ProcProgramFiles final : public ProgramFiles {
 public:
  // `searchPath`: folders separated by ':' for a word without '/'.
  explicit ProcProgramFiles(std::string searchPath, std::string procRoot = "/proc");

  // The first candidate spelling that is an executable regular file.
  ResolvedProgram Resolve(const std::vector<std::string>& candidates) override;
  // stat() of /proc/<pid>/exe follows the link to the file the process runs,
  // even one that only looks like the path (another file mounted over it).
  bool RunsFile(std::uint32_t pid, const ResolvedProgram& program) override;
  // Root alone may own and write the file and every folder above it.
  std::string ChangeableByUsers(const std::string& path) override;

 private:
  std::string searchPath_;
  std::string procRoot_;
};

}  // namespace platform::posix
