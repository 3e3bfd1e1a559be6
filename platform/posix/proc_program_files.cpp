/*
 * Resolves program spellings to a real path and a file identity, and tells whether a running
 * process executes that file. Resolve stores the device and inode that RunsFile later compares, so
 * the two agree even when the paths are spelled differently. ChangeableByUsers is independent of
 * both and words the first untrusted step of a path as a message.
 */
#include "proc_program_files.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "config_trust.h"
#include "detached_launch.h"

namespace platform::posix {
namespace {

bool IsExecutableFile(const std::string& path, struct stat& info) {
  // stat() follows links, so `info` describes the final file; one execute bit of owner, group or
  // others is enough.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

std::string RealPath(const std::string& path) {
  // With a null buffer realpath() allocates the result by malloc, hence the free() deleter; a
  // failure becomes an empty string.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

ProcProgramFiles::ProcProgramFiles(std::string searchPath, std::string procRoot)
    : searchPath_(std::move(searchPath)), procRoot_(std::move(procRoot)) {}

ResolvedProgram ProcProgramFiles::Resolve(const std::vector<std::string>& candidates) {
  ResolvedProgram resolved;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (const std::string& path : ExecCandidates(candidates[i], searchPath_)) {
      struct stat info {};
      if (!IsExecutableFile(path, info)) continue;
      resolved.path = RealPath(path);
      // The file can vanish between the stat() and realpath(); the search then goes on with the
      // next path.
      if (resolved.path.empty()) continue;
      resolved.exists = true;
      // Set when a later spelling matched: with two candidates of which only the second exists, i
      // is 1.
      resolved.needsApplicationName = i > 0;
      resolved.device = info.st_dev;
      resolved.inode = info.st_ino;
      return resolved;
    }
  }
  // Nothing matched, so the last spelling is reported; this also replaces an empty path left by a
  // failed RealPath.
  if (!candidates.empty()) resolved.path = candidates.back();
  return resolved;
}

bool ProcProgramFiles::RunsFile(std::uint32_t pid, const ResolvedProgram& program) {
  if (!program.exists) return false;
  struct stat info {};
  const std::string exe = procRoot_ + "/" + std::to_string(pid) + "/exe";
  // Inode numbers are unique only within one device, so both must match. A failed stat(), as for a
  // process that has ended, counts as not running the file.
  return ::stat(exe.c_str(), &info) == 0 && info.st_dev == program.device &&
         info.st_ino == program.inode;
}

std::string ProcProgramFiles::ChangeableByUsers(const std::string& path) {
  const std::optional<UntrustedStep> step = FirstUntrustedStep(path, 0);
  if (!step) return std::string();
  return "\"" + step->path + "\" " + step->why + ", so others can change what \"" + path +
         "\" runs as the console user. " + step->fix;
}

}  // namespace platform::posix
