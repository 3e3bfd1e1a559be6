// Whether the console user's windows answer: the test runs in an agent in
// the console user's session (a service cannot see that session's windows),
// which the binding starts, asks and ends. Implemented once per OS.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/console_session.h"

namespace platform {

// One top-level window of a process the service asked about, that the
// test can judge.
struct WindowAnswer {
  std::uint64_t window = 0;  // the window's id, stable while it lives
  std::uint32_t pid = 0;     // the process the window says is its own
  bool answering = true;     // false: the test found it not responding
};

// What the agent said of the windows of the processes asked about.
struct WindowReport {
  // False: no agent answered (none runs, it is starting, it went silent or
  // ended); `windows` is then empty and nothing can be judged from it.
  bool heard = false;
  std::vector<WindowAnswer> windows;
};

// How this machine can judge windows, for the check program.
enum class WindowTest {
  None,           // windows cannot be judged here (WhyNoWindowTest says why)
  HungAppWindow,  // Windows' own not-responding test, in the console session
  NetWmPing,      // X11's _NET_WM_PING, for windows that take part in it
};

enum class WhyNoWindowTest {
  None,
  NoAgent,             // the agent is not installed beside the service
  NoX11Library,        // the X client library cannot be loaded
  Wayland,             // only the compositor may ping a Wayland client
  NoGraphicalSession,  // the console session has no display (a text console)
  NobodyAtConsole,     // nobody is logged on at the console to judge for
};

struct WindowTesting {
  WindowTest test = WindowTest::None;
  WhyNoWindowTest why = WhyNoWindowTest::None;
  // Launches are offered the watchdog protocol (Linux).
  bool watchdog = false;
};

// The processes the agent running as `agentUser` may be asked about: those
// of the judged launches that run as that same user in that same session.
using ProcessesOf = std::function<std::vector<std::uint32_t>(const SessionUser& agentUser)>;

class WindowProbe {
 public:
  virtual ~WindowProbe() = default;
  // Called once per check while some entry wants its windows judged: asks
  // the agent (started first when none runs for the current console user)
  // about the top-level windows of `processesOf(the agent's user)`, and
  // returns what it has answered, which may be its answer to the previous
  // check's question of the same agent, never one of an agent that has
  // ended. Where windows cannot be judged now (nobody at the console, no
  // display the agent can judge, no agent), `processesOf` is not called
  // and nothing is heard; it is called only when the question goes out.
  // Never waits long.
  virtual WindowReport Probe(const ProcessesOf& processesOf) = 0;
  // No entry wants windows judged any more, or the service stops: the agent
  // is ended and nothing of it stays.
  virtual void Stop() = 0;
  // How windows would be judged now; starts and changes nothing.
  virtual WindowTesting Describe() = 0;
};

}  // namespace platform
