#include "platform/posix/cgroups/launch_cgroups.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/cgroups/cgroup_files.h"
#include "platform/posix/cgroups/launch_scopes.h"
#include "platform/text.h"
#include "texts/service_texts.h"

namespace platform::posix {
namespace {

constexpr const char* kLaunchesFolder = "/vessik-launches";

bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

bool WritePid(const std::string& file, pid_t pid) {
  const ScopedFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return false;
  const std::string text = std::to_string(pid);
  return ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

LaunchCgroups::LaunchCgroups(std::string cgroupRoot, std::string procRoot)
    : cgroupRoot_(std::move(cgroupRoot)), procRoot_(std::move(procRoot)) {}

std::string LaunchCgroups::LaunchesPath() const {
  if (UnifiedCgroupRoot(cgroupRoot_).empty()) return {};
  std::string own = CgroupPathOf(procRoot_, ::getpid());
  if (own.empty()) return {};
  if (own == "/") own.clear();
  return own + kLaunchesFolder;
}

std::string LaunchCgroups::Place(const std::string& entryName, pid_t pid, std::string& problem) const {
  const std::string root = UnifiedCgroupRoot(cgroupRoot_);
  const std::string launches = LaunchesPath();
  if (launches.empty()) {
    problem = texts::NoUnifiedCgroupHierarchy();
    return {};
  }
  // The entry's cgroups that emptied after their launch was let go (a
  // crashed program's leftovers ended later) go now.
  RemoveEmpty(entryName);
  const std::string path = launches + "/" + ScopeUnitName(entryName, pid);
  // A folder left by an earlier launch with the same pid holds nothing: it
  // is reused.
  if (!MakeFolder(root + launches) || !MakeFolder(root + path) ||
      !WritePid(root + path + "/cgroup.procs", pid)) {
    problem = texts::CgroupNotMade(root + path, std::strerror(errno));
    return {};
  }
  return path;
}

// Calls `visit` with the folder and path of each cgroup made for the entry.
template <typename Visit>
void LaunchCgroups::ForEachOfEntry(const std::string& entryName, Visit visit) const {
  const std::string launches = LaunchesPath();
  if (launches.empty()) return;
  const std::string folder = UnifiedCgroupRoot(cgroupRoot_) + launches;
  const std::string prefix = ScopeUnitPrefix(entryName);
  const ScopedDir cgroups(::opendir(folder.c_str()));
  if (!cgroups) return;
  while (const dirent* cgroup = ::readdir(cgroups.Get())) {
    const std::string name = cgroup->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(".scope")) continue;
    if (!IsDigits(name.substr(prefix.size(), name.size() - prefix.size() - 6))) continue;
    if (!visit(folder + "/" + name, launches + "/" + name)) return;
  }
}

void LaunchCgroups::RemoveEmpty(const std::string& entryName) const {
  ForEachOfEntry(entryName, [](const std::string& folder, const std::string&) {
    ::rmdir(folder.c_str());  // refused while it holds a process
    return true;
  });
}

}  // namespace platform::posix
