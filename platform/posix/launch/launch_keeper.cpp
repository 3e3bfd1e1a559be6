#include "platform/posix/launch/launch_keeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/processes/proc_names.h"

namespace platform::posix {
namespace {

void Tell(int fd, KeeperReport::Kind kind, int value) {
  const KeeperReport report{kind, value};
  ssize_t written;
  do {
    written = ::write(fd, &report, sizeof report);
  } while (written < 0 && errno == EINTR);
  // EPIPE: the service that launched it has gone; the keeper keeps reaping.
}

// Closes descriptors `first` to `last`; where the kernel has no close_range,
// only up to `maxFd`.
void CloseRange(unsigned first, unsigned last, int maxFd) {
  if (first > last || ::close_range(first, last, 0) == 0) return;
  for (unsigned fd = first; fd <= last && fd <= static_cast<unsigned>(maxFd); ++fd) ::close(static_cast<int>(fd));
}

// The keeper holds nothing of the service's but its report pipe: no socket,
// journal stream or pidfd stays open for as long as the launch lives.
int LeaveServiceDescriptors(const KeeperPlan& plan) {
  int reportFd = plan.reportFd;
  if (reportFd <= STDERR_FILENO) reportFd = ::fcntl(reportFd, F_DUPFD, STDERR_FILENO + 1);
  if (reportFd < 0) ::_exit(127);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) ::dup2(plan.nullFd, fd);
  const auto kept = static_cast<unsigned>(reportFd);
  CloseRange(STDERR_FILENO + 1, kept - 1, plan.maxFd);
  CloseRange(kept + 1, ~0U, plan.maxFd);
  return reportFd;
}

constexpr char kKeeperName[] = "vessik-keeper";

// Writes the title over the service's own command line and, where the
// environment follows it, over that too (the kernel then reads the command
// line up to the first zero byte), cut to what fits. The keeper reads no
// environment variable: nothing needs what is overwritten.
void WriteOverArguments(const KeeperName& name) {
  const ArgumentArea& area = name.area;
  if (area.argStart == 0 || area.argEnd <= area.argStart) return;
  const bool envFollows = area.envStart == area.argEnd && area.envEnd > area.envStart;
  const unsigned long room = (envFollows ? area.envEnd : area.argEnd) - area.argStart;
  const unsigned long arguments = area.argEnd - area.argStart;
  char* const memory = reinterpret_cast<char*>(area.argStart);
  unsigned long length = name.size - 1;
  if (length > room - 1) length = room - 1;
  for (unsigned long i = 0; i < length; ++i) memory[i] = name.title[i];
  memory[length] = '\0';
  for (unsigned long i = length + 1; i < arguments; ++i) memory[i] = '\0';
}

// "vessik-keeper" in /proc/<pid>/comm, and the prepared title as the command
// line in /proc/<pid>/cmdline: moved there where the kernel lets the keeper
// (CAP_SYS_RESOURCE; it wants the start at or below the end at each step,
// so the order depends on where the title lies), else written over the
// service's own.
void NameSelf(const KeeperPlan& plan) {
  ::prctl(PR_SET_NAME, kKeeperName, 0, 0, 0);
  if (!plan.name || !plan.name->title || plan.name->size == 0) return;
  const auto start = reinterpret_cast<unsigned long>(plan.name->title);
  const unsigned long end = start + plan.name->size;
  if (::prctl(PR_SET_MM, PR_SET_MM_ARG_START, start, 0, 0) == 0) {
    if (::prctl(PR_SET_MM, PR_SET_MM_ARG_END, end, 0, 0) == 0) return;
  } else if (::prctl(PR_SET_MM, PR_SET_MM_ARG_END, end, 0, 0) == 0) {
    if (::prctl(PR_SET_MM, PR_SET_MM_ARG_START, start, 0, 0) == 0) return;
  }
  WriteOverArguments(*plan.name);
}

// Writes `value` in decimal at `out`; returns the end.
char* AppendNumber(char* out, long value) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 24);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// How many children the keeper has now, from
// /proc/self/task/<pid>/children (the keeper has one thread); 0 where the
// kernel does not list them.
std::int32_t CountChildren() {
  char path[64] = "/proc/self/task/";
  char* end = AppendNumber(path + sizeof "/proc/self/task/" - 1, static_cast<long>(::getpid()));
  const char kChildren[] = "/children";
  for (const char c : kChildren) *end++ = c;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::int32_t count = 0;
  bool inNumber = false;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const bool digit = buffer[i] >= '0' && buffer[i] <= '9';
      if (digit && !inNumber) ++count;
      inNumber = digit;
    }
  }
  ::close(fd);
  return count;
}

bool HandsOver(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

[[noreturn]] void Keep(const KeeperPlan& plan, pid_t first) {
  // Every signal a process can block stays pending: the keeper must outlive
  // the service (a write to its closed pipe raises SIGPIPE) and ignore
  // whatever reaches the service's process group. Only root can signal it.
  sigset_t all;
  ::sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  const int reportFd = LeaveServiceDescriptors(plan);
  NameSelf(plan);
  Tell(reportFd, KeeperReport::kFirstPid, first);
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0) {
      if (errno == EINTR) continue;
      ::_exit(0);  // ECHILD: nothing of the launch is left
    }
    if (ended != first) continue;
    // The leftovers' count goes first: a service that reads the end has it.
    if (!HandsOver(status)) Tell(reportFd, KeeperReport::kLeftovers, CountChildren());
    Tell(reportFd, KeeperReport::kFirstEnded, status);
    if (!HandsOver(status)) ::_exit(0);
  }
}

}  // namespace

std::string KeeperTitle(const std::string& entryName) {
  return std::string(kKeeperName) + " [" + entryName + "]";
}

ArgumentArea OwnArgumentArea() {
  std::string stat;
  const ScopedFd proc(::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc || !ReadSmallFile(proc.Get(), "stat", stat)) return {};
  const auto field = [&stat](int index) { return static_cast<unsigned long>(StatNumber(stat, index)); };
  // Fields 48 to 51 of proc(5), counted here after the command name.
  return {field(45), field(46), field(47), field(48)};
}

int SplitOffFirstProcess(const KeeperPlan& plan) {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) return errno;
  const pid_t first = ::fork();
  if (first < 0) return errno;
  // The first process is no subreaper (fork does not pass that on), and the
  // keeper's report pipe closes at its exec.
  if (first == 0) return 0;
  Keep(plan, first);
}

}  // namespace platform::posix
