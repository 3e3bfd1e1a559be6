#include "launch_child.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix {
namespace {

[[noreturn]] void Fail(const ChildPlan& plan, int error) {
  ssize_t written = ::write(plan.reportFd, &error, sizeof error);
  static_cast<void>(written);  // the parent then reads a short report: EIO
  ::_exit(127);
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

// Standard input from /dev/null; standard output and error stay (under
// systemd they lead to the journal); every other descriptor closes at exec.
void LeaveServiceDescriptors(const ChildPlan& plan) {
  if (plan.stdinFd == STDIN_FILENO) {
    ::fcntl(STDIN_FILENO, F_SETFD, 0);
  } else if (::dup2(plan.stdinFd, STDIN_FILENO) < 0) {
    Fail(plan, errno);
  }
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd <= plan.maxFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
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

// Tries each candidate as execvp tries the search path, without ever
// falling back to a shell.
[[noreturn]] void Exec(const ChildPlan& plan) {
  int error = ENOENT;
  for (char* const* candidate = plan.candidates; *candidate; ++candidate) {
    ::execve(*candidate, plan.argv, plan.envp);
    if (errno == EACCES) error = EACCES;
    else if (errno != ENOENT && errno != ENOTDIR) Fail(plan, errno);
  }
  Fail(plan, error);
}

[[noreturn]] void RunProgram(const ChildPlan& plan) {
  if (::setsid() < 0) Fail(plan, errno);
  ResetSignals();
  LeaveServiceDescriptors(plan);
  BecomeUser(plan);
  if (plan.workingDirectory && ::chdir(plan.workingDirectory) != 0) Fail(plan, errno);
  Exec(plan);
}

}  // namespace

void RunIntermediate(const ChildPlan& plan) {
  pid_t program = ::_Fork();
  if (program < 0) Fail(plan, errno);
  if (program == 0) RunProgram(plan);
  ::_exit(0);
}

}  // namespace platform::posix
