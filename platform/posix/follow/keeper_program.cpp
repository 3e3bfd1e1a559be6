#include "platform/posix/follow/keeper_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/processes/proc_names.h"

namespace platform::posix {
namespace {

constexpr int kStatParent = 1;
constexpr int kStatStartTime = 19;
// How far up a parent chain the keeper is looked for: deeper trees are not
// what a desktop program starts.
constexpr int kMaxAncestry = 64;

// A live process's stat line; empty for one that has ended.
std::string LiveStat(int proc, const std::string& pid) {
  std::string stat;
  if (!ReadSmallFile(proc, (pid + "/stat").c_str(), stat) || StatShowsEnded(stat)) return {};
  return stat;
}

}  // namespace

KeeperProgram::KeeperProgram(std::unique_ptr<KeeperProcess> keeper, std::string procRoot)
    : keeper_(std::move(keeper)), procRoot_(std::move(procRoot)) {
  keeperMark_ = MarkOf(procRoot_, keeper_->Pid());
  firstPid_ = keeper_->FirstPid() > 0 ? keeper_->FirstPid() : 0;
}

KeeperProgram::KeeperProgram(const LaunchRecord& found, std::string procRoot)
    : keeperMark_(found.keeper), foundFirst_(found.first),
      firstPid_(found.handedOver ? 0 : found.first.pid),
      handedOver_(found.handedOver), procRoot_(std::move(procRoot)) {}

bool KeeperProgram::Running() {
  if (end_) return false;
  if (keeper_ ? FollowedAlive() : FoundAlive()) return true;
  record_.Ended();
  return false;
}

// The keeper is the service's child: its reports say how the first process
// ended. An ended keeper is reaped and its pidfd and pipe closed.
bool KeeperProgram::FollowedAlive() {
  switch (keeper_->Check()) {
    case KeeperProcess::State::FirstRunning: return true;
    case KeeperProcess::State::HandedOver: record_.HandOver(); return true;
    case KeeperProcess::State::Ended: break;
  }
  end_ = keeper_->End();
  keeper_.reset();
  return false;
}

// The keeper runs as the record has it; while the record says the first
// process ran, that process is looked for too: gone, it handed over, since
// the keeper exits on any other end.
bool KeeperProgram::FoundAlive() {
  if (!RunsAsMarked(procRoot_, keeperMark_)) {
    end_ = handedOver_ ? LaunchEnd{LaunchEnd::How::Exited, 0, 0} : LaunchEnd{};
    return false;
  }
  if (!handedOver_ && !RunsAsMarked(procRoot_, foundFirst_)) handedOver_ = true;
  return true;
}

LaunchEnd KeeperProgram::End() const { return end_.value_or(LaunchEnd{}); }

// Walks up the parent chain to the keeper, which must run as marked (a later
// process may have its pid). Each parent must have started no later than its
// child, so a parent that ended and whose pid was taken between two reads
// ends the walk.
bool KeeperProgram::Holds(std::uint32_t pid) {
  const ScopedFd proc(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc || keeperMark_.pid <= 1) return false;
  auto current = static_cast<pid_t>(pid);
  unsigned long long childStart = ~0ULL;
  for (int depth = 0; depth < kMaxAncestry && current > 1; ++depth) {
    if (current == keeperMark_.pid) return depth > 0 && keeperMark_.startTime <= childStart && RunsAsMarked(procRoot_, keeperMark_);
    const std::string stat = LiveStat(proc.Get(), std::to_string(current));
    if (stat.empty()) return false;
    const unsigned long long started = StatNumber(stat, kStatStartTime);
    if (started > childStart) return false;
    childStart = started;
    current = static_cast<pid_t>(StatNumber(stat, kStatParent));
  }
  return false;
}

std::uint32_t KeeperProgram::FirstPid() const { return static_cast<std::uint32_t>(firstPid_ > 0 ? firstPid_ : 0); }

}  // namespace platform::posix
