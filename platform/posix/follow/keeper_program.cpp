#include "platform/posix/follow/keeper_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/follow/process_children.h"
#include "platform/posix/follow/process_tree.h"
#include "platform/posix/processes/proc_names.h"

namespace platform::posix {
namespace {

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
  if (!keeperGone_) keeperGone_ = keeper_ ? FollowedEnd() : FoundEnd();
  if (ending_) return StillEnding();
  if (!keeperGone_) return true;
  return Ends(*keeperGone_);
}

// The keeper is the service's child: its reports say how the first process
// ended. An ended keeper is reaped and its pidfd and pipe closed; nullopt
// while it runs.
std::optional<LaunchEnd> KeeperProgram::FollowedEnd() {
  switch (keeper_->Check()) {
    case KeeperProcess::State::FirstRunning: return std::nullopt;
    case KeeperProcess::State::HandedOver: record_.HandOver(); return std::nullopt;
    case KeeperProcess::State::Ended: break;
  }
  const LaunchEnd end = keeper_->End();
  keeper_.reset();
  return end;
}

// The keeper runs as the record has it; while the record says the first
// process ran, that process is looked for too: gone, it handed over, since
// the keeper exits on any other end.
std::optional<LaunchEnd> KeeperProgram::FoundEnd() {
  if (!RunsAsMarked(procRoot_, keeperMark_)) {
    return handedOver_ ? LaunchEnd{LaunchEnd::How::Exited, 0, 0} : LaunchEnd{};
  }
  if (!handedOver_ && !RunsAsMarked(procRoot_, foundFirst_)) handedOver_ = true;
  return std::nullopt;
}

// Ended by the service: alive while the keeper runs or a process the
// service signalled has not ended, each look ending again what the keeper
// still holds; after the last look what is left no longer keeps it alive.
// What is left is counted by the processes signalled, which the keeper may
// no longer hold.
bool KeeperProgram::StillEnding() {
  if ((!keeperGone_ || ending_->signalled.Remaining() > 0) && ending_->AnotherLook()) {
    if (!keeperGone_) EndKeeperTree(procRoot_, keeperMark_, firstPid_, ending_->signalled);
    return true;
  }
  LaunchEnd how = keeperGone_.value_or(LaunchEnd{});
  how.leftBehind = ending_->signalled.Remaining();
  keeper_.reset();
  return Ends(EndedByService(how));
}

bool KeeperProgram::Ends(LaunchEnd end) {
  end_ = end;
  record_.Ended();
  DropWatchdog();
  return false;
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

std::vector<std::uint32_t> KeeperProgram::Processes() {
  if (end_) return {};
  // As deep as Holds looks up: the keeper is the last of kMaxAncestry
  // processes it reads.
  std::optional<std::vector<ProcessMark>> members = DescendantsByChildren(procRoot_, keeperMark_, kMaxAncestry - 1);
  if (!members) members = DescendantsOf(procRoot_, keeperMark_);
  std::vector<std::uint32_t> pids;
  for (const ProcessMark& member : *members) pids.push_back(static_cast<std::uint32_t>(member.pid));
  return pids;
}

bool KeeperProgram::EndAll() {
  if (end_) return true;
  if (!ending_) ending_.emplace();
  return keeperGone_.has_value() || EndKeeperTree(procRoot_, keeperMark_, firstPid_, ending_->signalled);
}

std::uint32_t KeeperProgram::FirstPid() const { return static_cast<std::uint32_t>(firstPid_ > 0 ? firstPid_ : 0); }

}  // namespace platform::posix
