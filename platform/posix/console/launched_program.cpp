#include "platform/posix/console/launched_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <string_view>

#include "platform/posix/processes/proc_names.h"

namespace platform::posix {
namespace {

constexpr int kStatParent = 1;
constexpr int kStatStartTime = 19;
// How far up a parent chain the keeper is looked for: deeper trees are not
// what a desktop program starts.
constexpr int kMaxAncestry = 64;

unsigned long long Number(std::string_view digits) {
  unsigned long long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
  }
  return value;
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

LaunchEnd CgroupProgram::End() const { return {}; }

std::uint32_t CgroupProgram::FirstPid() const {
  return first_ ? static_cast<std::uint32_t>(first_->Pid()) : 0;
}

SessionProgram::SessionProgram(std::unique_ptr<KeeperProcess> keeper, std::string procRoot)
    : keeper_(std::move(keeper)), procRoot_(std::move(procRoot)) {
  mark_.keeper = keeper_->Pid();
  mark_.startTime = StartTimeOf(procRoot_, mark_.keeper);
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

// A keeper that ended is reaped here; one that holds the leftovers of a
// first process that failed goes on reaping them and goes to the child
// reaper with this object.
bool SessionProgram::Running() {
  if (Alive()) return true;
  if (keeper_) keeper_->Reap();
  if (records_) records_->Remove(entryName_);
  return false;
}

bool SessionProgram::Alive() {
  if (keeper_) return keeper_->Check() != KeeperProcess::State::Ended;
  const ScopedFd proc(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return proc && KeeperRuns(proc.Get());
}

// The keeper runs as the record has it: alive, and started when it did (a
// later process may have its pid). A keeper the service follows is its
// unreaped child, whose pid nobody else can have.
bool SessionProgram::KeeperRuns(int proc) {
  const std::string stat = LiveStat(proc, std::to_string(mark_.keeper));
  return !stat.empty() && Number(StatField(stat, kStatStartTime)) == mark_.startTime;
}

// Walks up the parent chain to the keeper. Each parent must have started no
// later than its child, so a parent that ended and whose pid was taken
// between two reads ends the walk.
bool SessionProgram::Holds(std::uint32_t pid) {
  const ScopedFd proc(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc || mark_.keeper <= 1) return false;
  auto current = static_cast<pid_t>(pid);
  unsigned long long childStart = ~0ULL;
  for (int depth = 0; depth < kMaxAncestry && current > 1; ++depth) {
    if (current == mark_.keeper) return depth > 0 && mark_.startTime <= childStart && KeeperRuns(proc.Get());
    const std::string stat = LiveStat(proc.Get(), std::to_string(current));
    if (stat.empty()) return false;
    const unsigned long long started = Number(StatField(stat, kStatStartTime));
    if (started > childStart) return false;
    childStart = started;
    current = static_cast<pid_t>(Number(StatField(stat, kStatParent)));
  }
  return false;
}

LaunchEnd SessionProgram::End() const { return {}; }

std::uint32_t SessionProgram::FirstPid() const {
  return keeper_ && keeper_->FirstPid() > 0 ? static_cast<std::uint32_t>(keeper_->FirstPid()) : 0;
}

}  // namespace platform::posix
