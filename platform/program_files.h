// Which file a configured program is, as the system will run it, and whether
// a running process runs that file. Implemented once per OS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A program file as the system resolves it.
struct ResolvedProgram {
  // The file exists: `path` names it and `device` and `inode` tell it apart
  // from a file that only has the same name.
  bool exists = false;
  // The canonical full path (Windows: full, long names; Linux: every symbolic
  // link resolved); the plain full path when the file does not exist; empty
  // when the spelling cannot be resolved at all.
  std::string path;
  // True when a launch must name the file itself because the command line
  // leaves the system to guess (a candidate other than the first was found).
  bool needsApplicationName = false;
  // The file's identity (Linux: device and inode; Windows: volume serial
  // number and file index); both 0 when it could not be read.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The existing file's path in short (8.3) names, where its volume keeps
  // them and they differ from `path` (Windows); empty otherwise. A process
  // started through the short name may carry it as its own.
  std::string shortPath;
};

class ProgramFiles {
 public:
  virtual ~ProgramFiles() = default;
  // The first of `candidates` that exists, as a launch would run it; when
  // none does, the last one as a full path. Linux: a word without '/' is
  // looked for in the launch's search path.
  virtual ResolvedProgram Resolve(const std::vector<std::string>& candidates) = 0;
  // True when process `pid`, whose name looks like the program's (its path,
  // or on Windows its file name), runs that very file (Linux: the same
  // device and inode; Windows: the same volume serial number and file
  // index), however its image path is spelt.
  virtual bool RunsFile(std::uint32_t pid, const ResolvedProgram& program) = 0;
  // Why users other than the system's administrators could change what the
  // existing file at `path` runs — the file itself or a folder above it —
  // with the command that fixes it; empty when only administrators can.
  virtual std::string ChangeableByUsers(const std::string& path) = 0;
};

}  // namespace platform
