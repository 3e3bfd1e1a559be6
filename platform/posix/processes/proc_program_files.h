// Program files on Linux: a program token resolved as the launch resolves it
// (the search path for a word without '/', then every symbolic link), and a
// running process's file compared by device and inode through /proc.
#pragma once

#include <sys/stat.h>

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
  // An image deleted since the process started counts only as the watched
  // program replaced on disk: no link left, the same device and owner as the
  // watched file, and the service's mount namespace.
  bool RunsFile(std::uint32_t pid, const ResolvedProgram& program) override;
  // Root alone may own and write the file and every folder above it.
  std::string ChangeableByUsers(const std::string& path) override;

 private:
  bool IsReplacedProgram(const std::string& process, const struct stat& image,
                         const ResolvedProgram& program) const;
  std::string searchPath_;
  std::string procRoot_;
};

}  // namespace platform::posix
