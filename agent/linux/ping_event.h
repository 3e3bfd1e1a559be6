// The _NET_WM_PING client messages of the window manager protocol: the one
// the agent sends a window, and telling a window's answer among the events
// the root window brings. Needs xcb's declarations, not the library.
#pragma once

#include <xcb/xproto.h>

#include <cstdint>
#include <optional>

namespace x11_agent {

// The atoms the protocol names, interned on the agent's display.
struct PingAtoms {
  xcb_atom_t wmProtocols = XCB_ATOM_NONE;
  xcb_atom_t netWmPing = XCB_ATOM_NONE;
};

struct PingAnswer {
  std::uint32_t window = 0;
  std::uint32_t timestamp = 0;
};

// The ping sent to `window`: a WM_PROTOCOLS client message whose first datum
// is _NET_WM_PING, then the timestamp and the window itself.
xcb_client_message_event_t PingEvent(const PingAtoms& atoms, std::uint32_t window, std::uint32_t timestamp);

// The window and timestamp of a ping's answer (the client sends the message
// back to the root window as it got it, with the window in the third datum);
// nullopt for any other event.
std::optional<PingAnswer> AnswerOf(const PingAtoms& atoms, const xcb_generic_event_t& event);

}  // namespace x11_agent
