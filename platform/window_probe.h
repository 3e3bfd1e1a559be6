// Whether the console user's windows answer: the test runs in an agent in
// the console user's session (a service cannot see that session's windows),
// which the binding starts, asks and ends. Implemented once per OS.
#pragma once

#include <cstdint>
#include <vector>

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

class WindowProbe {
 public:
  virtual ~WindowProbe() = default;
  // Called once per check while some entry wants its windows judged, with
  // the processes of those entries' alive launches: asks the agent (started
  // first when none runs for the current console user) about their
  // top-level windows, and returns what it has answered, which may be its
  // answer to the previous check's question. Never waits long.
  virtual WindowReport Probe(const std::vector<std::uint32_t>& pids) = 0;
  // No entry wants windows judged any more, or the service stops: the agent
  // is ended and nothing of it stays.
  virtual void Stop() = 0;
  // How windows would be judged now; starts and changes nothing.
  virtual WindowTesting Describe() = 0;
};

}  // namespace platform
