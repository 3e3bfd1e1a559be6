#include "platform/posix/follow/process_children.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/processes/proc_names.h"

namespace platform::posix {
namespace {

// A live process held by its /proc folder.
struct Member {
  ScopedFd folder;
  pid_t pid = 0;
  pid_t parent = 0;
  unsigned long long threads = 0;
  unsigned long long startTime = 0;
};

std::optional<Member> OpenMember(const std::string& procRoot, pid_t pid) {
  Member member;
  member.folder = ScopedFd(::open((procRoot + "/" + std::to_string(pid)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string stat;
  if (!member.folder || !ReadSmallFile(member.folder.Get(), "stat", stat) || StatShowsEnded(stat)) {
    return std::nullopt;
  }
  member.pid = pid;
  member.parent = static_cast<pid_t>(StatNumber(stat, kStatParent));
  member.threads = StatNumber(stat, kStatThreads);
  member.startTime = StatNumber(stat, kStatStartTime);
  return member;
}

// Adds the pids one children list names; false when there is no such list.
bool ReadChildren(int folder, const std::string& relative, std::vector<pid_t>& children) {
  std::string list;
  if (!ReadWholeFile(folder, relative.c_str(), list)) return false;
  AppendPids(list, children);
  return true;
}

// The children every thread of the process lists (a child belongs to the
// thread that started it); nullopt when even the main thread has no list.
std::optional<std::vector<pid_t>> ChildrenOf(const Member& parent) {
  std::vector<pid_t> children;
  const std::string own = std::to_string(parent.pid);
  const bool listed = ReadChildren(parent.folder.Get(), "task/" + own + "/children", children);
  if (!listed && errno == ENOENT) return std::nullopt;
  // One thread, the usual case: its list was all of them.
  if (parent.threads <= 1) return children;
  const int tasks = ::openat(parent.folder.Get(), "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* const opened = tasks >= 0 ? ::fdopendir(tasks) : nullptr;
  if (tasks >= 0 && opened == nullptr) ::close(tasks);
  const ScopedDir listing(opened);
  while (const dirent* entry = listing ? ::readdir(listing.Get()) : nullptr) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || own == entry->d_name) continue;
    ReadChildren(tasks, std::string(entry->d_name) + "/children", children);
  }
  return children;
}

// Depth first, so only the descriptors of one line of ancestors are open.
void Collect(const std::string& procRoot, const Member& parent, const std::vector<pid_t>& children, int generations,
             std::vector<ProcessMark>& members) {
  if (generations <= 0) return;
  for (const pid_t pid : children) {
    const std::optional<Member> child = OpenMember(procRoot, pid);
    if (!child || child->parent != parent.pid || child->startTime < parent.startTime) continue;
    members.push_back({pid, child->startTime});
    if (generations > 1) {
      Collect(procRoot, *child, ChildrenOf(*child).value_or(std::vector<pid_t>{}), generations - 1, members);
    }
  }
}

}  // namespace

std::optional<std::vector<ProcessMark>> DescendantsByChildren(const std::string& procRoot, const ProcessMark& root,
                                                              int generations) {
  if (root.pid <= 1) return std::vector<ProcessMark>{};
  const std::optional<Member> top = OpenMember(procRoot, root.pid);
  if (!top || top->startTime != root.startTime) return std::vector<ProcessMark>{};
  // The main thread's list is there on every kernel that keeps them.
  const std::optional<std::vector<pid_t>> children = ChildrenOf(*top);
  if (!children) return std::nullopt;
  std::vector<ProcessMark> members;
  Collect(procRoot, *top, *children, generations, members);
  std::sort(members.begin(), members.end(),
            [](const ProcessMark& a, const ProcessMark& b) { return a.pid < b.pid; });
  members.erase(std::unique(members.begin(), members.end(),
                            [](const ProcessMark& a, const ProcessMark& b) { return a.pid == b.pid; }),
                members.end());
  return members;
}

}  // namespace platform::posix
