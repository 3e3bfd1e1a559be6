#include "platform/posix/processes/proc_program_files.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/posix/processes/program_search.h"
#include "platform/posix/trust/config_trust.h"
#include "texts/service_texts.h"

namespace platform::posix {
namespace {

std::string RealPath(const std::string& path) {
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
      if (resolved.path.empty()) continue;
      resolved.exists = true;
      resolved.needsApplicationName = i > 0;
      resolved.device = info.st_dev;
      resolved.inode = info.st_ino;
      return resolved;
    }
  }
  if (!candidates.empty()) resolved.path = candidates.back();
  return resolved;
}

bool ProcProgramFiles::RunsFile(std::uint32_t pid, const ResolvedProgram& program) {
  if (!program.exists) return false;
  struct stat image {};
  const std::string process = procRoot_ + "/" + std::to_string(pid);
  if (::stat((process + "/exe").c_str(), &image) != 0) return false;
  if (image.st_dev == program.device && image.st_ino == program.inode) return true;
  return IsReplacedProgram(process, image, program);
}

// A program upgraded while it runs: its image is a file with no name left,
// on the watched file's device, owned as the watched file is, and seen
// through the service's own mounts. A file of the same name merely deleted
// in a namespace of someone else's, or on another file system, is not it.
bool ProcProgramFiles::IsReplacedProgram(const std::string& process, const struct stat& image,
                                         const ResolvedProgram& program) const {
  if (image.st_nlink != 0 || image.st_dev != program.device) return false;
  struct stat watched {};
  if (::stat(program.path.c_str(), &watched) != 0 || watched.st_uid != image.st_uid) return false;
  struct stat theirs {}, ours {};
  return ::stat((process + "/ns/mnt").c_str(), &theirs) == 0 &&
         ::stat((procRoot_ + "/self/ns/mnt").c_str(), &ours) == 0 && theirs.st_dev == ours.st_dev &&
         theirs.st_ino == ours.st_ino;
}

std::string ProcProgramFiles::ChangeableByUsers(const std::string& path) {
  const std::optional<UntrustedStep> step = FirstUntrustedStep(path, 0);
  if (!step) return std::string();
  return texts::ProgramChangeableByOthers(path, *step);
}

}  // namespace platform::posix
