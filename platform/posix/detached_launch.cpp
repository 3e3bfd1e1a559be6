/*
 * Prepares a launch as plain pointers and descriptors, forks an intermediate child to carry it
 * out, and learns the outcome over a close-on-exec pipe. A successful exec closes the pipe
 * silently, while a failed step writes its errno there.
 */
#include "detached_launch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "launch_child.h"
#include "scoped_fd.h"

namespace platform::posix {
namespace {

// The result borrows the strings' memory, so they must outlive it unchanged. The closing nullptr
// is the end mark execve expects.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Reads the child's report: nothing before the pipe closes means the exec
// succeeded, otherwise the errno of the failed step.
int ReadReport(int fd) {
  int error = 0;
  ssize_t got;
  do {
    got = ::read(fd, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return 0;
  // A partial number cannot be trusted as an errno, so it becomes EIO.
  return got == static_cast<ssize_t>(sizeof error) ? error : EIO;
}

// For kernels without close_range: the highest descriptor worth marking.
int HighestDescriptor() {
  // Descriptors count from 0, so a limit of 1024 gives 1023; an unlimited or very large limit is
  // capped at 65535 to bound the work.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur > 65536) return 65535;
  return static_cast<int>(limit.rlim_cur) - 1;
}

void Reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

// An empty folder means the current one, as in PATH: "ls" with "/bin::/usr/bin" gives "/bin/ls",
// "./ls" and "/usr/bin/ls", and an empty search path gives just "./ls".
std::vector<std::string> ExecCandidates(const std::string& token, const std::string& searchPath) {
  if (token.find('/') != std::string::npos) return {token};
  std::vector<std::string> candidates;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type colon = searchPath.find(':', start);
    std::string folder = searchPath.substr(start, colon - start);
    candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + token);
    if (colon == std::string::npos) return candidates;
    start = colon + 1;
  }
}

int LaunchDetached(const DetachedLaunch& launch) {
  // Everything the child needs is made here: after fork only async-signal-
  // safe calls are allowed.
  ChildPlan plan;
  // These arrays are locals of this function, so they still exist in the child's copy of memory
  // when the plan is used.
  std::vector<char*> argv = Pointers(launch.argv);
  std::vector<char*> envp = Pointers(launch.environment);
  std::vector<char*> candidates = Pointers(launch.candidates);
  plan.argv = argv.data();
  plan.envp = envp.data();
  plan.candidates = candidates.data();
  plan.workingDirectory = launch.workingDirectory ? launch.workingDirectory->c_str() : nullptr;
  plan.uid = launch.uid;
  plan.gid = launch.gid;
  plan.groups = launch.groups.data();
  plan.groupCount = launch.groups.size();
  plan.maxFd = HighestDescriptor();
  ScopedFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  int pipeFds[2];
  if (!devNull || ::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
  ScopedFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
  plan.stdinFd = devNull.Get();
  plan.reportFd = writeEnd.Get();
  pid_t intermediate = ::fork();
  if (intermediate < 0) return errno;
  if (intermediate == 0) RunIntermediate(plan);
  // Must come before the read: while the service held a write end itself, the pipe would never
  // report its end and ReadReport would hang.
  writeEnd.Reset();
  Reap(intermediate);
  return ReadReport(readEnd.Get());
}

}  // namespace platform::posix
