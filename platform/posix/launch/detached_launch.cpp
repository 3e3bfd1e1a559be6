#include "platform/posix/launch/detached_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/launch/launch_child.h"
#include "platform/posix/launch/launch_keeper.h"

namespace platform::posix {
namespace {

// How long a report is awaited. The program's process may be stopped by its
// user once it is theirs, and a check must never wait on what the user
// controls.
constexpr int kReportBoundMs = 1000;

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

enum class Wait { Report, Closed, TimedOut };

// Waits up to the bound for a record or the end of the pipe; a process that
// ends (its pidfd turns readable) has written all it will.
Wait AwaitReport(int fd, int pidfd, ChildReport& report) {
  pollfd watched[2] = {{fd, POLLIN, 0}, {pidfd, POLLIN, 0}};
  int ready;
  do {
    ready = ::poll(watched, pidfd >= 0 ? 2 : 1, kReportBoundMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return Wait::TimedOut;
  if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
    // Only the process ended: what it wrote is in the pipe, or nothing is.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  ssize_t got;
  do {
    got = ::read(fd, &report, sizeof report);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return Wait::Closed;
  if (got != static_cast<ssize_t>(sizeof report)) report = ChildReport{ChildReport::kFailed, EIO};
  return Wait::Report;
}

LaunchResult FailedLaunch(int error) {
  LaunchResult result;
  result.error = error;
  return result;
}

// For kernels without close_range: the highest descriptor worth marking.
int HighestDescriptor() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur > 65536) return 65535;
  return static_cast<int>(limit.rlim_cur) - 1;
}

ScopedFd OpenPidfd(pid_t pid) {
  return ScopedFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

// Lets the waiting program's process go on.
void Release(ScopedFd& goWrite, Go word) {
  const char go = static_cast<char>(word);
  ssize_t written;
  do {
    written = ::write(goWrite.Get(), &go, 1);
  } while (written < 0 && errno == EINTR);
  goWrite.Reset();
}

// What the program's process reports once released: nothing before the pipe
// closes at its exec, or the errno of a step that failed.
int ProgramOutcome(int reportFd, int pidfd) {
  ChildReport report;
  switch (AwaitReport(reportFd, pidfd, report)) {
    case Wait::Closed: return 0;
    case Wait::TimedOut: return 0;  // it exists; counted as created
    case Wait::Report: break;
  }
  return report.kind == ChildReport::kFailed ? report.value : EIO;
}

// The first process's pid, which the keeper tells right after its fork; the
// keeper is root and out of the user's reach, and the wait is bounded all
// the same. -1 when it is not told.
pid_t FirstPidFromKeeper(int reportsFd) {
  pollfd readable{reportsFd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&readable, 1, kReportBoundMs);
  } while (ready < 0 && errno == EINTR);
  KeeperReport report;
  ssize_t got;
  do {
    got = ready > 0 ? ::read(reportsFd, &report, sizeof report) : 0;
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof report) && report.kind == KeeperReport::kFirstPid ? report.value : -1;
}

}  // namespace

LaunchResult LaunchDetached(const DetachedLaunch& launch, const BeforeProgramRuns& beforeRuns) {
  LaunchResult result;
  // Everything the child needs is made here: after fork only async-signal-
  // safe calls are allowed.
  std::vector<char*> argv = Pointers(launch.argv);
  std::vector<char*> envp = Pointers(launch.environment);
  // Filled in by the process that runs the program, which alone knows its pid.
  OwnPidEntry watchdogPid{};
  if (launch.tellsWatchdogPid) envp.insert(envp.end() - 1, watchdogPid.text);
  ScopedFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  const KeeperName keeperName{launch.keeperTitle.c_str(), launch.keeperTitle.size() + 1, OwnArgumentArea()};
  int reportFds[2], goFds[2];
  if (!devNull || ::pipe2(reportFds, O_CLOEXEC) != 0) return FailedLaunch(errno);
  ScopedFd reportRead(reportFds[0]), reportWrite(reportFds[1]);
  if (::pipe2(goFds, O_CLOEXEC) != 0) return FailedLaunch(errno);
  ScopedFd goRead(goFds[0]), goWrite(goFds[1]);
  int keeperFds[2];
  if (::pipe2(keeperFds, O_CLOEXEC) != 0) return FailedLaunch(errno);
  ScopedFd keeperRead(keeperFds[0]), keeperWrite(keeperFds[1]);
  ChildPlan plan{argv.data(), envp.data(), launch.program.c_str(),
                 launch.workingDirectory ? launch.workingDirectory->c_str() : nullptr,
                 launch.uid, launch.gid, launch.groups.data(), launch.groups.size(),
                 devNull.Get(), launch.outputFd >= 0 ? launch.outputFd : devNull.Get(), launch.inheritedFd,
                 HighestDescriptor(), reportWrite.Get(), goRead.Get(), goWrite.Get(), keeperWrite.Get(),
                 launch.keeperTitle.empty() ? nullptr : &keeperName,
                 launch.tellsWatchdogPid ? &watchdogPid : nullptr};
  // fork, not a clone with CLONE_PIDFD: the pidfd is opened at once below,
  // and the child cannot be reaped (so its pid cannot be reused) before.
  const pid_t program = ::fork();
  if (program < 0) return FailedLaunch(errno);
  if (program == 0) RunProgram(plan);
  reportWrite.Reset();
  goRead.Reset();
  keeperWrite.Reset();
  result.pid = program;
  result.firstPid = program;
  result.pidfd = OpenPidfd(program);
  const Following following = beforeRuns ? beforeRuns(program) : Following::ByCgroup;
  Release(goWrite, following == Following::ByKeeper ? Go::kRunUnderKeeper : Go::kRun);
  result.error = ProgramOutcome(reportRead.Get(), result.pidfd.Get());
  if (following == Following::ByKeeper) {
    result.firstPid = FirstPidFromKeeper(keeperRead.Get());
    ::fcntl(keeperRead.Get(), F_SETFL, ::fcntl(keeperRead.Get(), F_GETFL) | O_NONBLOCK);
    result.keeperReports = std::move(keeperRead);
  }
  return result;
}

}  // namespace platform::posix
