// The agent's connection to the console's X display: which top-level
// windows of the processes asked about take part in the ping protocol, the
// pings, and the answers that come back to the root window.
#pragma once

#include <cstdint>
#include <vector>

#include "agent/linux/ping_event.h"
#include "agent/linux/ping_ledger.h"
#include "agent/linux/xcb_library.h"

namespace x11_agent {

// The most top-level windows looked at in one round, and the most windows
// looked at inside one window manager's frame.
constexpr std::size_t kMaxTopLevelWindows = 4096;
constexpr std::size_t kMaxFrameChildren = 16;

class X11Display {
 public:
  // Connects to the display $DISPLAY names (libxcb reads DISPLAY and
  // XAUTHORITY) and listens on its root window for what clients send there.
  explicit X11Display(const XcbLibrary& xcb);
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // False when the connection could not be made or has broken.
  bool Connected() const;
  // Readable when events came in.
  int Fd() const;

  // The top-level windows whose _NET_WM_PID is one of `pids` and whose
  // WM_PROTOCOLS lists _NET_WM_PING: the clients of _NET_CLIENT_LIST when
  // the root has one, else the root's children, or the client windows inside
  // them where a window manager put each client in a frame.
  std::vector<PingableWindow> FindWindows(const std::vector<std::uint32_t>& pids);
  void SendPing(const Ping& ping);
  // The answers among the events that came in; every other event is dropped.
  std::vector<PingAnswer> TakeAnswers();
  // Sends what is queued.
  void Flush();

 private:
  std::vector<xcb_window_t> ClientList();
  std::vector<xcb_window_t> TopLevelClients();
  std::vector<xcb_window_t> Children(xcb_window_t window, std::size_t most);
  // Each window's 32-bit values of `property` if it is of `type`, at most
  // `most` of them; empty where the window has none (or is gone). The
  // requests go out together and the replies are read after.
  std::vector<std::vector<std::uint32_t>> Values(const std::vector<xcb_window_t>& windows, xcb_atom_t property,
                                                 xcb_atom_t type, std::uint32_t most);
  xcb_atom_t Intern(const char* name);

  const XcbLibrary& xcb_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  PingAtoms atoms_;
  xcb_atom_t netWmPid_ = XCB_ATOM_NONE;
  xcb_atom_t netClientList_ = XCB_ATOM_NONE;
};

}  // namespace x11_agent
