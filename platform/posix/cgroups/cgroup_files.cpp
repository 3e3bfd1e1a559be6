/*
 * Answers questions about cgroups from the small text files the kernel keeps in each cgroup
 * folder, and ends a cgroup's processes by writing to one of them. UnifiedCgroupRoot finds the
 * mount and CgroupPathOf gives a path below it; the two joined make the folder the other functions
 * take. No state is kept between calls, so an answer holds only for the moment it was read. A file
 * that cannot be opened gives an empty, false or zero answer, the same as a cgroup with nothing in
 * it.
 */
#include "platform/posix/cgroups/cgroup_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <string_view>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/processes/proc_names.h"

namespace platform::posix {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The pids of the cgroup at `folder` (a path, or below `parent` when
// relative) and of those beneath it. Its cgroup.stat saying it has no
// cgroup beneath it spares listing its folder.
void CollectBeneath(int parent, const std::string& folder, std::vector<pid_t>& pids) {
  std::string text;
  if (ReadWholeFile(parent, (folder + "/cgroup.procs").c_str(), text)) AppendPids(text, pids);
  if (ReadWholeFile(parent, (folder + "/cgroup.stat").c_str(), text) &&
      text.find("nr_descendants 0\n") != std::string::npos) {
    return;
  }
  const int listed = ::openat(parent, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* const opened = listed >= 0 ? ::fdopendir(listed) : nullptr;
  // ::fdopendir takes the descriptor over only on success; after a failure it still has to be
  // closed here.
  if (listed >= 0 && opened == nullptr) ::close(listed);
  // Owns `listed` too, which must stay open through the loop because the nested calls open their
  // folders relative to it.
  const ScopedDir below(opened);
  while (const dirent* entry = below ? ::readdir(below.Get()) : nullptr) {
    const std::string_view name = entry->d_name;
    if (entry->d_type == DT_DIR && name != "." && name != "..") CollectBeneath(listed, entry->d_name, pids);
  }
}

}  // namespace

std::string UnifiedCgroupRoot(const std::string& cgroupRoot) {
  if (Exists(cgroupRoot + "/cgroup.controllers")) return cgroupRoot;
  if (Exists(cgroupRoot + "/unified/cgroup.controllers")) return cgroupRoot + "/unified";
  return {};
}

std::string CgroupPathOf(const std::string& procRoot, pid_t pid) {
  std::ifstream file(procRoot + "/" + std::to_string(pid) + "/cgroup");
  for (std::string line; std::getline(file, line);) {
    // The line "0::/a/b" gives "/a/b"; lines of version 1 hierarchies start with another number.
    if (line.starts_with("0::")) return line.substr(3);
  }
  return {};
}

bool CgroupPopulated(const std::string& folder) {
  const ScopedFd events(::open((folder + "/cgroup.events").c_str(), O_RDONLY | O_CLOEXEC));
  if (!events) return false;
  std::array<char, 256> buffer;
  ssize_t got;
  do {
    got = ::read(events.Get(), buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  const std::string_view text(buffer.data(), static_cast<std::size_t>(got));
  // The key counts only at the start of a line, whichever line of the file it is on.
  return text.starts_with("populated 1") || text.find("\npopulated 1") != std::string_view::npos;
}

std::uint32_t ProcessesIn(const std::string& folder) {
  const ScopedFd procs(::open((folder + "/cgroup.procs").c_str(), O_RDONLY | O_CLOEXEC));
  std::uint32_t count = 0;
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t got = procs ? ::read(procs.Get(), buffer.data(), buffer.size()) : 0;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return count;
    // Counting newlines instead of parsing pids lets a pid be split between two reads and still
    // count once.
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[static_cast<std::size_t>(i)] == '\n') ++count;
    }
  }
}

std::vector<pid_t> ProcessesBeneath(const std::string& folder) {
  std::vector<pid_t> pids;
  CollectBeneath(AT_FDCWD, folder, pids);
  return pids;
}

bool KillCgroup(const std::string& folder) {
  const ScopedFd kill(::open((folder + "/cgroup.kill").c_str(), O_WRONLY | O_CLOEXEC));
  ssize_t written;
  do {
    written = kill ? ::write(kill.Get(), "1", 1) : -1;
  } while (written < 0 && errno == EINTR);
  return written == 1;
}

unsigned long long CgroupFolderId(const std::string& folder) {
  struct stat info {};
  // A path that exists but is not a folder also gives 0.
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? info.st_ino : 0;
}

}  // namespace platform::posix
