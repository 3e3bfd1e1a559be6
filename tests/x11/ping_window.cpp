// A test program with one X11 window: it names its process in _NET_WM_PID
// and, unless told --no-ping, lists _NET_WM_PING in WM_PROTOCOLS and answers
// pings as a window manager protocol client does (the message goes back to
// the root window). With --answer-for <seconds> it handles events only that
// long and then stops handling any while it goes on running, as a program
// whose event loop hangs. With --ready <path> it writes its pid there once
// the window is up. With --claim-pid <pid> its window names that process in
// _NET_WM_PID instead of its own, as any client may.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Options {
  bool ping = true;
  long answerForSeconds = -1;  // -1: always
  std::string ready;
  long claimPid = 0;  // 0: its own
};

Options Read(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--no-ping") options.ping = false;
    else if (word == "--answer-for" && i + 1 < argc) options.answerForSeconds = std::atol(argv[++i]);
    else if (word == "--ready" && i + 1 < argc) options.ready = argv[++i];
    else if (word == "--claim-pid" && i + 1 < argc) options.claimPid = std::atol(argv[++i]);
  }
  return options;
}

xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

void Sleep() {
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Read(argc, argv);
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "ping-window: no display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  const xcb_atom_t wmProtocols = Intern(connection, "WM_PROTOCOLS");
  const xcb_atom_t netWmPing = Intern(connection, "_NET_WM_PING");
  const xcb_atom_t deleteWindow = Intern(connection, "WM_DELETE_WINDOW");
  const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
  const std::uint32_t claimed = options.claimPid > 0 ? static_cast<std::uint32_t>(options.claimPid) : pid;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Intern(connection, "_NET_WM_PID"),
                      XCB_ATOM_CARDINAL, 32, 1, &claimed);
  std::vector<xcb_atom_t> protocols{deleteWindow};
  if (options.ping) protocols.push_back(netWmPing);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, wmProtocols, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(protocols.size()), protocols.data());
  xcb_map_window(connection, window);
  xcb_flush(connection);
  // A round trip: the window exists on the server before it says so.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  if (!options.ready.empty()) std::ofstream(options.ready) << pid << "\n";

  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(options.answerForSeconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stop - std::chrono::steady_clock::now());
    if (options.answerForSeconds >= 0 && left.count() <= 0) Sleep();
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&readable, 1, options.answerForSeconds >= 0 ? static_cast<int>(left.count()) : -1);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == wmProtocols && message->data.data32[0] == netWmPing && options.ping) {
          message->window = screen->root;
          xcb_send_event(connection, 0, screen->root,
                         XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                         reinterpret_cast<const char*>(message));
          xcb_flush(connection);
        }
      }
      std::free(event);
    }
    if (xcb_connection_has_error(connection) != 0) return 1;
  }
}
