#include "platform/posix/launch/launch_child.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/launch/detached_launch.h"
#include "platform/posix/launch/launch_keeper.h"

namespace platform::posix {
namespace {

void Report(const ChildPlan& plan, ChildReport::Kind kind, int value) {
  const ChildReport report{kind, value};
  ssize_t written = ::write(plan.reportFd, &report, sizeof report);
  static_cast<void>(written);  // the parent then reads a short report: EIO
}

[[noreturn]] void Fail(const ChildPlan& plan, int error) {
  Report(plan, ChildReport::kFailed, error);
  ::_exit(127);
}

// Waits for the service's word; without it (the service went away or gave
// up on the launch) the program is not run, and the exit is no hand-over.
Go AwaitGo(const ChildPlan& plan) {
  ::close(plan.goWriteFd);
  char go = 0;
  ssize_t got;
  do {
    got = ::read(plan.goFd, &go, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1) ::_exit(127);
  return static_cast<Go>(go);
}

// The service blocks its control signals in every thread; the program must
// start as if from a clean login instead.
void ResetSignals() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigemptyset(&standard.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &standard, nullptr);
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void Duplicate(const ChildPlan& plan, int from, int to) {
  if (from == to) {
    ::fcntl(to, F_SETFD, 0);
  } else if (::dup2(from, to) < 0) {
    Fail(plan, errno);
  }
}

// A descriptor the child still writes to before its exec, moved above
// kInheritedFd when it sits there (close-on-exec, as it was).
void MoveAside(ChildPlan& plan, int& fd) {
  if (fd != kInheritedFd) return;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kInheritedFd + 1);
  if (moved < 0) Fail(plan, errno);
  fd = moved;
}

// The one descriptor the program is handed, at kInheritedFd and open across
// the exec.
void HandOver(ChildPlan& plan) {
  MoveAside(plan, plan.reportFd);
  MoveAside(plan, plan.keeperReportFd);
  Duplicate(plan, plan.inheritedFd, kInheritedFd);
}

// Standard input from /dev/null, output and error to the program's own
// stream, the inherited descriptor where it is handed over; every other
// descriptor closes at exec.
void LeaveServiceDescriptors(ChildPlan& plan) {
  Duplicate(plan, plan.stdinFd, STDIN_FILENO);
  Duplicate(plan, plan.outputFd, STDOUT_FILENO);
  Duplicate(plan, plan.outputFd, STDERR_FILENO);
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd <= plan.maxFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (plan.inheritedFd >= 0) HandOver(plan);
}

// A login's file mode mask and soft limits, whatever the service was started
// with: no core files, the usual descriptor and stack limits.
void LoginDefaults() {
  ::umask(022);
  const struct {
    int resource;
    rlim_t soft;
  } kLoginSoftLimits[] = {{RLIMIT_CORE, 0}, {RLIMIT_NOFILE, 1024}, {RLIMIT_STACK, 8u << 20}};
  for (const auto& limit : kLoginSoftLimits) {
    rlimit current{};
    if (::getrlimit(limit.resource, &current) != 0) continue;
    current.rlim_cur = current.rlim_max < limit.soft ? current.rlim_max : limit.soft;
    ::setrlimit(limit.resource, &current);
  }
}

bool AlreadyTheUser(const ChildPlan& plan) {
  return ::geteuid() != 0 && ::getuid() == plan.uid && ::geteuid() == plan.uid &&
         ::getgid() == plan.gid && ::getegid() == plan.gid;
}

// Groups first, then group, then user: each step needs the privilege the
// next one gives up.
void BecomeUser(const ChildPlan& plan) {
  if (!AlreadyTheUser(plan)) {
    if (::setgroups(plan.groupCount, plan.groups) != 0) Fail(plan, errno);
    if (::setgid(plan.gid) != 0) Fail(plan, errno);
    if (::setuid(plan.uid) != 0) Fail(plan, errno);
  }
  if (plan.uid != 0 && (::setuid(0) == 0 || ::geteuid() == 0)) Fail(plan, EPERM);
}

// The pid of the process that runs the program, in decimal, after the
// entry's name.
void WriteOwnPid(OwnPidEntry& entry) {
  char digits[24];
  int count = 0;
  for (auto pid = static_cast<unsigned long>(::getpid()); count == 0 || pid > 0; pid /= 10) {
    digits[count++] = static_cast<char>('0' + pid % 10);
  }
  char* out = entry.text + OwnPidEntry::kNameSize;
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
}

// Runs the program file itself, never a shell in its place. A path that
// runs through something other than a folder is a missing file, as execvp
// reports it.
[[noreturn]] void Exec(const ChildPlan& plan) {
  ::execve(plan.program, plan.argv, plan.envp);
  Fail(plan, errno == ENOTDIR ? ENOENT : errno);
}

}  // namespace

void RunProgram(ChildPlan plan) {
  if (AwaitGo(plan) == Go::kRunUnderKeeper) {
    const int error = SplitOffFirstProcess({plan.keeperReportFd, plan.stdinFd, plan.maxFd, plan.keeperName});
    if (error != 0) Fail(plan, error);
  }
  if (plan.watchdogPid) WriteOwnPid(*plan.watchdogPid);
  if (::setsid() < 0) Fail(plan, errno);
  ResetSignals();
  LeaveServiceDescriptors(plan);
  LoginDefaults();
  BecomeUser(plan);
  if (plan.workingDirectory && ::chdir(plan.workingDirectory) != 0) Fail(plan, errno);
  Exec(plan);
}

}  // namespace platform::posix
