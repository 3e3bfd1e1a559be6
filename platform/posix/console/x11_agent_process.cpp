#include "platform/posix/console/x11_agent_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/cgroups/sd_bus.h"
#include "platform/posix/launch/detached_launch.h"

namespace platform::posix {
namespace {

static_assert(kInheritedFd == kAgentChannelFd, "the agent finds its channel where launches hand one over");

// How long an ended agent is given to go before the reaper takes it over.
constexpr int kEndWaitMs = 100;
// The most packets read in one go: an agent that keeps sending cannot hold
// the service's check; what is left waits for the next.
constexpr int kPacketsPerTake = 64;

}  // namespace

std::unique_ptr<X11AgentProcess> X11AgentProcess::Start(const AgentLaunch& launch,
                                                        std::shared_ptr<ChildReaper> reaper,
                                                        std::shared_ptr<DescriptorCloser> closer) {
  ScopedFd agentEnd;
  AgentChannel channel = AgentChannel::Open(agentEnd, launch.uid, std::move(closer));
  if (!channel.IsOpen()) return nullptr;
  SdBus journal;
  const ScopedFd output(journal.OpenJournalStream(kAgentFileName));
  DetachedLaunch detached;
  detached.program = launch.program;
  detached.argv = {kAgentFileName};
  detached.environment = launch.environment;
  detached.workingDirectory = std::string(1, '/');
  detached.uid = launch.uid;
  detached.gid = launch.gid;
  detached.groups = launch.groups;
  detached.outputFd = output.Get();
  detached.inheritedFd = agentEnd.Get();
  LaunchResult result = LaunchDetached(detached, [](pid_t) { return Following::ByCgroup; });
  if (result.pid > 0 && (result.error != 0 || !result.pidfd)) {
    // Not started, or not to be followed safely: ended and reaped now.
    ::kill(result.pid, SIGKILL);
    ::waitpid(result.pid, nullptr, 0);
    return nullptr;
  }
  if (result.pid <= 0) return nullptr;
  return std::unique_ptr<X11AgentProcess>(
      new X11AgentProcess(std::move(result.pidfd), result.pid, launch.uid, std::move(channel), std::move(reaper)));
}

X11AgentProcess::X11AgentProcess(ScopedFd pidfd, pid_t pid, uid_t uid, AgentChannel channel,
                                 std::shared_ptr<ChildReaper> reaper)
    : pidfd_(std::move(pidfd)), pid_(pid), uid_(uid), channel_(std::move(channel)), reaper_(std::move(reaper)) {}

// The agent ends when its channel closes; the signal makes sure of it. It
// is then reaped, or handed to the reaper if it takes longer than a moment.
X11AgentProcess::~X11AgentProcess() {
  channel_ = AgentChannel();
  ::syscall(SYS_pidfd_send_signal, pidfd_.Get(), SIGKILL, nullptr, 0);
  pollfd ended{pidfd_.Get(), POLLIN, 0};
  ::poll(&ended, 1, kEndWaitMs);
  if (!ReapIfEnded(pidfd_.Get()) && reaper_) reaper_->Adopt(std::move(pidfd_));
}

bool X11AgentProcess::Running() {
  if (closed_) return false;
  siginfo_t info{};
  return WaitPidfd(pidfd_.Get(), info, WNOWAIT) == 0 && info.si_pid == 0;
}

bool X11AgentProcess::Ask(const AgentQuestion& question) { return channel_.Send(QuestionText(question)); }

std::optional<AgentAnswer> X11AgentProcess::TakeAnswer(std::uint32_t sequence) {
  std::optional<AgentAnswer> taken;
  std::string text;
  for (int packet = 0; packet < kPacketsPerTake; ++packet) {
    switch (channel_.Receive(pid_, uid_, kAgentMessageMax, text)) {
      case AgentChannel::Read::Nothing: return taken;
      case AgentChannel::Read::Closed: closed_ = true; return taken;
      case AgentChannel::Read::Packet:
        if (std::optional<AgentAnswer> answer = ParseAnswer(text); answer && answer->sequence == sequence) {
          taken = std::move(answer);
        }
        break;
    }
  }
  return taken;
}

}  // namespace platform::posix
