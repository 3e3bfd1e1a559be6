#include "launched_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "proc_names.h"

namespace platform::posix {
namespace {

constexpr int kStatSession = 3;
constexpr int kStatStartTime = 19;

unsigned long long Number(std::string_view digits) {
  unsigned long long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
  }
  return value;
}

// The real uid in /proc/<pid>/status, or -1.
long long RealUidOf(int proc, const std::string& pid) {
  std::string status;
  if (!ReadSmallFile(proc, (pid + "/status").c_str(), status)) return -1;
  const std::string_view::size_type at = status.find("\nUid:\t");
  if (at == std::string::npos) return -1;
  const std::string_view rest = std::string_view(status).substr(at + 6);
  return static_cast<long long>(Number(rest.substr(0, rest.find('\t'))));
}

// A live process's stat line; empty for one that has ended.
std::string LiveStat(int proc, const std::string& pid) {
  std::string stat;
  if (!ReadSmallFile(proc, (pid + "/stat").c_str(), stat) || StatShowsEnded(stat)) return {};
  return stat;
}

unsigned long long StartTimeOf(const std::string& procRoot, pid_t pid) {
  std::string stat;
  const ScopedFd proc(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc || !ReadSmallFile(proc.Get(), (std::to_string(pid) + "/stat").c_str(), stat)) return 0;
  return Number(StatField(stat, kStatStartTime));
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

std::string CgroupPathOf(const std::string& procRoot, pid_t pid) {
  std::ifstream file(procRoot + "/" + std::to_string(pid) + "/cgroup");
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("0::")) return line.substr(3);
  }
  return {};
}

CgroupProgram::CgroupProgram(const std::string& unifiedRoot, std::string path,
                             std::unique_ptr<FirstProcess> first, bool removeWhenEmpty,
                             std::string procRoot)
    : folder_(unifiedRoot + path), path_(std::move(path)), first_(std::move(first)),
      removeWhenEmpty_(removeWhenEmpty), procRoot_(std::move(procRoot)) {}

// A cgroup the service made goes with the record of it once empty; while a
// process runs in it, it stays for a restarted service to find.
CgroupProgram::~CgroupProgram() {
  if (removeWhenEmpty_ && !CgroupPopulated(folder_)) ::rmdir(folder_.c_str());
}

bool CgroupProgram::Running() {
  if (first_) {
    const FirstProcess::State state = first_->Check();
    if (state == FirstProcess::State::Running) return true;
    // The cgroup, not the pid, follows the launch from here on.
    first_->Reap();
    if (state == FirstProcess::State::EndedOtherwise) return false;
  }
  return CgroupPopulated(folder_);
}

bool CgroupProgram::Holds(std::uint32_t pid) {
  if (first_ && static_cast<pid_t>(pid) == first_->Pid()) return true;
  const std::string path = CgroupPathOf(procRoot_, static_cast<pid_t>(pid));
  return !path_.empty() && (path == path_ || path.starts_with(path_ + "/"));
}

std::uint32_t CgroupProgram::FirstPid() const {
  return first_ ? static_cast<std::uint32_t>(first_->Pid()) : 0;
}

SessionProgram::SessionProgram(std::unique_ptr<FirstProcess> first, uid_t uid, std::string procRoot)
    : first_(std::move(first)), session_(first_->Pid()), uid_(uid), procRoot_(std::move(procRoot)),
      startTime_(StartTimeOf(procRoot_, session_)) {}

bool SessionProgram::Running() {
  switch (first_->Check()) {
    case FirstProcess::State::Running: return true;
    case FirstProcess::State::EndedOtherwise: break;
    case FirstProcess::State::EndedSuccessfully:
      if (SessionHasLaunchProcesses()) return true;
      break;
  }
  first_->Reap();
  return false;
}

bool SessionProgram::SessionHasLaunchProcesses() {
  const ScopedDir proc(::opendir(procRoot_.c_str()));
  if (!proc) return false;
  while (const dirent* entry = ::readdir(proc.Get())) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (std::atoll(entry->d_name) == session_) continue;  // the first process, which has ended
    if (HoldsOther(::dirfd(proc.Get()), entry->d_name)) return true;
  }
  return false;
}

// The session's identifier is the first process's pid, which no other
// process holds while the first process is unreaped; the user and start time
// keep out whatever might still take it later.
bool SessionProgram::Holds(std::uint32_t pid) {
  const auto process = static_cast<pid_t>(pid);
  if (process == session_) return first_->Check() == FirstProcess::State::Running;
  const ScopedFd proc(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return proc && HoldsOther(proc.Get(), std::to_string(pid));
}

// A process other than the first: in the session, started no earlier than
// the first process, and run by the launched user.
bool SessionProgram::HoldsOther(int proc, const std::string& pid) const {
  const std::string stat = LiveStat(proc, pid);
  if (stat.empty() || StatField(stat, kStatSession) != std::to_string(session_)) return false;
  if (Number(StatField(stat, kStatStartTime)) < startTime_) return false;
  return RealUidOf(proc, pid) == static_cast<long long>(uid_);
}

std::uint32_t SessionProgram::FirstPid() const { return static_cast<std::uint32_t>(session_); }

}  // namespace platform::posix
