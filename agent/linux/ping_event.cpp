/*
 * Builds the ping message and recognises its echo by one shared layout, the ping atom in datum 0,
 * the timestamp in datum 1 and the window in datum 2, so AnswerOf reads back what PingEvent wrote.
 */
#include "agent/linux/ping_event.h"

#include <cstring>

namespace x11_agent {

xcb_client_message_event_t PingEvent(const PingAtoms& atoms, std::uint32_t window, std::uint32_t timestamp) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atoms.wmProtocols;
  event.data.data32[0] = atoms.netWmPing;
  event.data.data32[1] = timestamp;
  event.data.data32[2] = window;
  return event;
}

std::optional<PingAnswer> AnswerOf(const PingAtoms& atoms, const xcb_generic_event_t& event) {
  // The top bit says the event was sent by a client, which an answer is.
  if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return std::nullopt;
  xcb_client_message_event_t message;
  static_assert(sizeof message <= sizeof event);
  std::memcpy(&message, &event, sizeof message);
  // An atom that could not be interned is XCB_ATOM_NONE and would match a zero field, so nothing
  // passes as an answer then.
  if (message.format != 32 || message.type != atoms.wmProtocols || atoms.wmProtocols == XCB_ATOM_NONE ||
      message.data.data32[0] != atoms.netWmPing || atoms.netWmPing == XCB_ATOM_NONE) {
    return std::nullopt;
  }
  return PingAnswer{message.data.data32[2], message.data.data32[1]};
}

}  // namespace x11_agent
