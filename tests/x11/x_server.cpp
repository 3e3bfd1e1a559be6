/*
 * Starts an X server and ping windows as child processes and learns over a pipe when they are
 * ready. Both constructors take the same path: make the pipe, fork, close the parent's write end,
 * and wait in ReadUntilClosed for a whole line. Without that line the child is killed and the
 * object stays in its not-started state. The destructors kill and reap what still runs, and Ended
 * and Gone look at a process from outside.
 */
#include "tests/x11/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace x11_test {
namespace {

constexpr char kXvfb[] = "/usr/bin/Xvfb";
constexpr int kStartBoundMs = 20000;

// The guard matters: kill with -1 would signal every process it may reach, and with 0 the caller's
// own group. Setting -1 afterwards makes a second call do nothing.
void KillAndReap(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// What the child wrote to `fd` until it closed it or the bound passed.
std::string ReadUntilClosed(int fd, int boundMs) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) return text;
    char buffer[64];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    // A line is enough: a child that keeps its end open while it runs would otherwise hold the
    // caller for the whole bound.
    if (text.find('\n') != std::string::npos) return text;
  }
}

}  // namespace

bool Installed(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Xvfb picks the display number itself and writes it to -displayfd once it
// accepts clients: tests running at once never share one.
XServer::XServer() {
  if (!Installed(kXvfb)) return;
  int ready[2];
  if (::pipe(ready) != 0) return;
  // If fork fails, the parent closes the last write end, reads end of file at once, and
  // KillAndReap ignores the -1.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    const std::string fd = std::to_string(ready[1]);
    ::execl(kXvfb, "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-ac", "-screen", "0", "320x240x24",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  const std::string number = ReadUntilClosed(ready[0], kStartBoundMs);
  ::close(ready[0]);
  // Without its newline a number may be cut short: "1" could be the start of "12".
  if (number.empty() || number.find('\n') == std::string::npos) {
    KillAndReap(pid_);
    return;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer() { KillAndReap(pid_); }

AgentUser TheAgentUser() {
  if (::geteuid() != 0) return {::getuid(), ::getgid()};
  const passwd* nobody = ::getpwnam("nobody");
  return nobody ? AgentUser{nobody->pw_uid, nobody->pw_gid} : AgentUser{65534, 65534};
}

bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program's name stands in parentheses and may hold a ')' itself, so the last one is sought;
  // the state letter follows it. No stat file leaves the text empty, which counts as ended.
  const std::string::size_type close = text.rfind(')');
  return close == std::string::npos || text.compare(close, 4, ") Z ") == 0;
}

bool Gone(pid_t pid) { return ::kill(pid, 0) != 0; }

PingWindow::PingWindow(const std::string& program, const std::string& display,
                       const std::vector<std::string>& arguments) {
  int ready[2];
  if (::pipe(ready) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    // The program opens this path itself and so reaches the pipe's write end, which stays open
    // across exec.
    const std::string readyPath = "/proc/self/fd/" + std::to_string(ready[1]);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.insert(words.end(), {"--ready", readyPath});
    std::vector<char*> argv;
    // argv points into the strings of `words`, which must not change from here on.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(ready[1]);
  const std::string written = ReadUntilClosed(ready[0], kStartBoundMs);
  ::close(ready[0]);
  if (written.find('\n') == std::string::npos) KillAndReap(pid_);
}

PingWindow::~PingWindow() { KillAndReap(pid_); }

}  // namespace x11_test
