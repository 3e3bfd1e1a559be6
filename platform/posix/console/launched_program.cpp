#include "platform/posix/console/launched_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/posix/processes/proc_names.h"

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

bool CgroupProgram::Running() {
  if (first_) {
    const FirstProcess::State state = first_->Check();
    if (state == FirstProcess::State::Running) return true;
    // The cgroup, not the pid, follows the launch from here on.
    first_->Reap();
    if (state == FirstProcess::State::EndedOtherwise) return false;
  }
  if (CgroupPopulated(folder_)) return true;
  // A cgroup the service made goes once it is seen empty; one that still
  // holds a crashed program's leftovers goes at the entry's next launch.
  if (removeWhenEmpty_) ::rmdir(folder_.c_str());
  return false;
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
    : first_(std::move(first)), procRoot_(std::move(procRoot)) {
  mark_.session = first_->Pid();
  mark_.startTime = StartTimeOf(procRoot_, mark_.session);
  mark_.uid = uid;
}

SessionProgram::SessionProgram(const SessionMark& mark, std::string procRoot)
    : mark_(mark), procRoot_(std::move(procRoot)) {}

void SessionProgram::KeepRecord(std::shared_ptr<const SessionRecords> records, std::string entryName) {
  FollowRecord(std::move(records), std::move(entryName));
  records_->Write(entryName_, mark_);
}

void SessionProgram::FollowRecord(std::shared_ptr<const SessionRecords> records, std::string entryName) {
  records_ = std::move(records);
  entryName_ = std::move(entryName);
}

bool SessionProgram::Running() {
  if (Alive()) return true;
  if (first_) first_->Reap();
  if (records_) records_->Remove(entryName_);
  return false;
}

bool SessionProgram::Alive() {
  if (first_) {
    switch (first_->Check()) {
      case FirstProcess::State::Running: return true;
      case FirstProcess::State::EndedOtherwise: return false;
      case FirstProcess::State::EndedSuccessfully: break;
    }
  }
  return SessionHasLaunchProcesses();
}

bool SessionProgram::SessionHasLaunchProcesses() {
  const ScopedDir proc(::opendir(procRoot_.c_str()));
  if (!proc) return false;
  while (const dirent* entry = ::readdir(proc.Get())) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (HoldsProcess(::dirfd(proc.Get()), static_cast<pid_t>(std::atoll(entry->d_name)))) return true;
  }
  return false;
}

bool SessionProgram::Holds(std::uint32_t pid) {
  const ScopedFd proc(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return proc && HoldsProcess(proc.Get(), static_cast<pid_t>(pid));
}

// The session's identifier is the first process's pid: while this service
// keeps the first process, no other process can have it; for a launch found
// again, the process with that pid must have started when the first did.
// The user and the start time keep out whatever joined otherwise.
bool SessionProgram::HoldsProcess(int proc, pid_t pid) {
  if (first_ && pid == mark_.session) return first_->Check() == FirstProcess::State::Running;
  const std::string name = std::to_string(pid);
  const std::string stat = LiveStat(proc, name);
  if (stat.empty() || StatField(stat, kStatSession) != std::to_string(mark_.session)) return false;
  const unsigned long long started = Number(StatField(stat, kStatStartTime));
  if (pid == mark_.session ? started != mark_.startTime : started < mark_.startTime) return false;
  return RealUidOf(proc, name) == static_cast<long long>(mark_.uid);
}

std::uint32_t SessionProgram::FirstPid() const {
  return first_ ? static_cast<std::uint32_t>(mark_.session) : 0;
}

}  // namespace platform::posix
