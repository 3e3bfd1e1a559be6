/*
 * Takes one snapshot of the live processes under procRoot, then climbs from each process through
 * the recorded parents until it meets the root or the chain breaks. The climb works on the map
 * alone and reads nothing more from the folder. Start times are compared at each step, because the
 * entries are read one after another and a pid may have changed hands in between.
 */
#include "platform/posix/follow/process_tree.h"

#include <dirent.h>
#include <fcntl.h>

#include <charconv>
#include <map>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/processes/proc_names.h"

namespace platform::posix {
namespace {

// How far up a parent chain the root is looked for, as KeeperProgram::Holds.
constexpr int kMaxAncestry = 64;

struct Entry {
  pid_t parent = 0;
  unsigned long long startTime = 0;
};

bool ReadPid(const char* name, pid_t& pid) {
  const std::string_view text(name);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  // The whole name must be a positive number: "12ab" stops at 'a' and is refused, as are "self"
  // and "0".
  return error == std::errc() && end == text.data() + text.size() && pid > 0;
}

// Every live process's parent and start.
std::map<pid_t, Entry> LiveProcesses(const std::string& procRoot) {
  std::map<pid_t, Entry> processes;
  const ScopedFd proc(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const ScopedDir listing(proc ? ::opendir(procRoot.c_str()) : nullptr);
  while (const dirent* entry = listing ? ::readdir(listing.Get()) : nullptr) {
    pid_t pid = 0;
    std::string stat;
    if (!ReadPid(entry->d_name, pid) || !ReadSmallFile(proc.Get(), (std::string(entry->d_name) + "/stat").c_str(), stat) ||
        StatShowsEnded(stat)) {
      continue;
    }
    processes[pid] = {static_cast<pid_t>(StatNumber(stat, kStatParent)), StatNumber(stat, kStatStartTime)};
  }
  return processes;
}

}  // namespace

std::vector<ProcessMark> DescendantsOf(const std::string& procRoot, const ProcessMark& root) {
  const std::map<pid_t, Entry> processes = LiveProcesses(procRoot);
  const auto rootEntry = processes.find(root.pid);
  if (root.pid <= 1 || rootEntry == processes.end() || rootEntry->second.startTime != root.startTime) return {};
  std::vector<ProcessMark> descendants;
  for (const auto& [pid, entry] : processes) {
    unsigned long long childStart = entry.startTime;
    pid_t parent = entry.parent;
    // With root 100 started at 50, process 200 (parent 100, start 70) and process 300 (parent 200,
    // start 90), the climb from 300 passes 200 since 70 <= 90, then meets 100 with 50 <= 70, so
    // 300 is added with its own start, 90.
    for (int depth = 0; depth < kMaxAncestry && parent > 1 && pid != root.pid; ++depth) {
      if (parent == root.pid) {
        if (root.startTime <= childStart) descendants.push_back({pid, entry.startTime});
        break;
      }
      const auto above = processes.find(parent);
      if (above == processes.end() || above->second.startTime > childStart) break;
      childStart = above->second.startTime;
      parent = above->second.parent;
    }
  }
  return descendants;
}

}  // namespace platform::posix
