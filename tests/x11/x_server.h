// Real X11 for the agent's tests: an Xvfb of the test's own (no window
// manager; any local client may connect, as the console user's agent
// must), and windows of the ping-window program on it. Both are killed and
// reaped when they go.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace x11_test {

class XServer {
 public:
  // Starts Xvfb on a free display number; Started() is false when Xvfb is
  // not installed or did not come up.
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Started() const { return !display_.empty(); }
  // ":<n>"
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The ping-window program (ping_window.cpp) on `display` with `arguments`,
// started as this process's user; Pid() is -1 when its window did not come
// up.
class PingWindow {
 public:
  PingWindow(const std::string& program, const std::string& display, const std::vector<std::string>& arguments);
  ~PingWindow();
  PingWindow(const PingWindow&) = delete;
  PingWindow& operator=(const PingWindow&) = delete;

  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Whether `path` names a program this machine has.
bool Installed(const std::string& path);

// Who the agent runs as in these tests: nobody when root (as the service
// starts it for a console user), else this process's own user.
struct AgentUser {
  uid_t uid;
  gid_t gid;
};
AgentUser TheAgentUser();

// True once `pid` has ended (a zombie) or is gone.
bool Ended(pid_t pid);
// True once no process `pid` is left, not even a zombie: it was reaped.
bool Gone(pid_t pid);

}  // namespace x11_test
