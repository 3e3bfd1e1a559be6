#include "launched_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace platform::posix {
namespace {

// The sixth field of /proc/<pid>/stat (after the command name in
// parentheses); empty for a process that has ended and waits to be reaped.
std::string LiveSessionOf(const std::string& statPath) {
  const ScopedFd stat(::open(statPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!stat) return std::string();
  std::array<char, 512> buffer;
  const ssize_t got = ::read(stat.Get(), buffer.data(), buffer.size());
  if (got <= 0) return std::string();
  std::string_view text(buffer.data(), static_cast<std::size_t>(got));
  const std::string_view::size_type close = text.rfind(')');
  if (close == std::string_view::npos) return std::string();
  text.remove_prefix(close + 1);
  // state, ppid, pgrp, session
  for (int field = 0; field < 4; ++field) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::string();
    text.remove_prefix(start);
    const auto end = text.find(' ');
    if (field == 0 && (text.front() == 'Z' || text.front() == 'X')) return std::string();
    if (field == 3) return std::string(text.substr(0, end));
    if (end == std::string_view::npos) return std::string();
    text.remove_prefix(end);
  }
  return std::string();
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
    if (LiveSessionOf(procRoot + "/" + entry->d_name + "/stat") == wanted) return true;
  }
  return false;
}

}  // namespace platform::posix
