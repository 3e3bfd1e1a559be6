#include "launched_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "proc_names.h"

namespace platform::posix {
namespace {

// The session of a live process from its /proc/<pid>/stat; empty for one
// that has ended and waits to be reaped.
std::string LiveSessionOf(int proc, const char* pid) {
  std::string stat;
  if (!ReadSmallFile(proc, (std::string(pid) + "/stat").c_str(), stat) || StatShowsEnded(stat)) {
    return std::string();
  }
  return std::string(StatField(stat, 3));
}

}  // namespace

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
  return text.starts_with("populated 1") || text.find("\npopulated 1") != std::string_view::npos;
}

bool ScopeProgram::Running() {
  return CgroupPopulated(folder_);
}

bool SessionProgram::LeaderRuns() const {
  if (!pidfd_) return false;
  pollfd ready{pidfd_.Get(), POLLIN, 0};
  int result;
  do {
    result = ::poll(&ready, 1, 0);
  } while (result < 0 && errno == EINTR);
  return result == 0;
}

bool SessionProgram::Running() { return LeaderRuns() || SessionHasProcesses(procRoot_, session_); }

bool SessionHasProcesses(const std::string& procRoot, pid_t session) {
  const ScopedDir proc(::opendir(procRoot.c_str()));
  if (!proc) return false;
  const std::string wanted = std::to_string(session);
  while (const dirent* entry = ::readdir(proc.Get())) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (LiveSessionOf(::dirfd(proc.Get()), entry->d_name) == wanted) return true;
  }
  return false;
}

}  // namespace platform::posix
