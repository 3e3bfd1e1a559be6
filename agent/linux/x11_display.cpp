/*
 * Talks to the X server through the function pointers of an XcbLibrary, which is held by reference
 * and must outlive the display. The constructor connects, finds the root window, interns the atoms
 * and selects the events that bring ping answers; without a root window the display counts as not
 * connected. A search takes its candidates from the root's client list or, if that is empty, from
 * the window tree, then narrows them by process and by protocol. SendPing queues an event that
 * Flush pushes out, and TakeAnswers empties the event queue.
 */
#include "agent/linux/x11_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace x11_agent {
namespace {

// libxcb's replies, events and errors are the caller's to free.
struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// The most atoms read from one window's WM_PROTOCOLS; a ping atom listed after these is not seen.
constexpr std::uint32_t kMaxProtocols = 64;

}  // namespace

X11Display::X11Display(const XcbLibrary& xcb) : xcb_(xcb) {
  int screen = 0;
  // libxcb returns a connection object even when connecting fails, so the error is asked for
  // separately and the destructor still disconnects it.
  connection_ = xcb_.connect(nullptr, &screen);
  if (xcb_.connectionHasError(connection_) != 0) return;
  xcb_screen_iterator_t screens = xcb_.setupRootsIterator(xcb_.getSetup(connection_));
  // Walks to the screen the display name chose: for ":0.1" `screen` is 1 and one step is taken. If
  // the screens run out, root_ stays unset and Connected() is false.
  for (int i = 0; i < screen && screens.rem > 0; ++i) xcb_.screenNext(&screens);
  if (screens.rem <= 0) return;
  root_ = screens.data->root;
  atoms_.wmProtocols = Intern("WM_PROTOCOLS");
  atoms_.netWmPing = Intern("_NET_WM_PING");
  netWmPid_ = Intern("_NET_WM_PID");
  netClientList_ = Intern("_NET_CLIENT_LIST");
  // A client answers a ping by sending it to the root window with this mask;
  // the window manager alone may select substructure redirection, anyone
  // may select this.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_.changeWindowAttributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  Flush();
}

X11Display::~X11Display() {
  if (connection_) xcb_.disconnect(connection_);
}

bool X11Display::Connected() const {
  return connection_ && root_ != XCB_WINDOW_NONE && xcb_.connectionHasError(connection_) == 0;
}

int X11Display::Fd() const { return Connected() ? xcb_.getFileDescriptor(connection_) : -1; }

xcb_atom_t X11Display::Intern(const char* name) {
  // The 0 has the server create an atom that does not exist yet, so XCB_ATOM_NONE comes back only
  // when the request failed.
  xcb_intern_atom_cookie_t cookie =
      xcb_.internAtom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_generic_error_t* error = nullptr;
  Owned<xcb_intern_atom_reply_t> reply(xcb_.internAtomReply(connection_, cookie, &error));
  Owned<xcb_generic_error_t> dropped(error);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<std::vector<std::uint32_t>> X11Display::Values(const std::vector<xcb_window_t>& windows,
                                                           xcb_atom_t property, xcb_atom_t type,
                                                           std::uint32_t most) {
  std::vector<xcb_get_property_cookie_t> cookies;
  cookies.reserve(windows.size());
  // Sending every request before reading a reply makes 100 windows cost about one round trip
  // instead of 100.
  for (xcb_window_t window : windows) {
    cookies.push_back(xcb_.getProperty(connection_, 0, window, property, type, 0, most));
  }
  // One entry per window, in the same order, even where a reply fails: the callers index both
  // lists together.
  std::vector<std::vector<std::uint32_t>> values(windows.size());
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    xcb_generic_error_t* error = nullptr;
    Owned<xcb_get_property_reply_t> reply(xcb_.getPropertyReply(connection_, cookies[i], &error));
    Owned<xcb_generic_error_t> dropped(error);  // a window that went away
    // A missing property comes back with type None and another type without its value, so both
    // leave the entry empty.
    if (!reply || reply->type != type || reply->format != 32) continue;
    const int length = xcb_.getPropertyValueLength(reply.get());
    // The length is in bytes, while `most` counts 32-bit values: 12 bytes make 3 values.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)) / 4, most);
    const auto* first = static_cast<const std::uint32_t*>(xcb_.getPropertyValue(reply.get()));
    values[i].assign(first, first + count);
  }
  return values;
}

std::vector<xcb_window_t> X11Display::Children(xcb_window_t window, std::size_t most) {
  xcb_generic_error_t* error = nullptr;
  Owned<xcb_query_tree_reply_t> reply(
      xcb_.queryTreeReply(connection_, xcb_.queryTree(connection_, window), &error));
  Owned<xcb_generic_error_t> dropped(error);
  if (!reply) return {};
  const int length = xcb_.queryTreeChildrenLength(reply.get());
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), most);
  const xcb_window_t* first = xcb_.queryTreeChildren(reply.get());
  // The children lie inside the reply, so they are copied out before it is freed on return.
  return {first, first + count};
}

std::vector<xcb_window_t> X11Display::ClientList() {
  std::vector<std::vector<std::uint32_t>> list =
      Values({root_}, netClientList_, XCB_ATOM_WINDOW, static_cast<std::uint32_t>(kMaxTopLevelWindows));
  return {list.front().begin(), list.front().end()};
}

// Without a window manager that keeps a client list: a child of the root
// that names a process is a client; one that does not may be a frame, and
// the clients are then among its children.
std::vector<xcb_window_t> X11Display::TopLevelClients() {
  const std::vector<xcb_window_t> topLevel = Children(root_, kMaxTopLevelWindows);
  const std::vector<std::vector<std::uint32_t>> pids = Values(topLevel, netWmPid_, XCB_ATOM_CARDINAL, 1);
  std::vector<xcb_window_t> clients;
  for (std::size_t i = 0; i < topLevel.size() && clients.size() < kMaxTopLevelWindows; ++i) {
    if (!pids[i].empty()) {
      clients.push_back(topLevel[i]);
      continue;
    }
    // Each child without a process id costs a round trip of its own. What is inside is added
    // unchecked; FindWindows later drops the windows that name no wanted process.
    for (xcb_window_t inside : Children(topLevel[i], kMaxFrameChildren)) {
      if (clients.size() < kMaxTopLevelWindows) clients.push_back(inside);
    }
  }
  return clients;
}

std::vector<PingableWindow> X11Display::FindWindows(const std::vector<std::uint32_t>& pids) {
  if (!Connected() || pids.empty()) return {};
  const std::set<std::uint32_t> wanted(pids.begin(), pids.end());
  std::vector<xcb_window_t> candidates = ClientList();
  // A root without the property and one whose list is empty look the same here, and both fall back
  // to the tree.
  if (candidates.empty()) candidates = TopLevelClients();
  const std::vector<std::vector<std::uint32_t>> owners = Values(candidates, netWmPid_, XCB_ATOM_CARDINAL, 1);
  std::vector<PingableWindow> ofThePids;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!owners[i].empty() && wanted.count(owners[i].front()) != 0) {
      ofThePids.push_back({candidates[i], owners[i].front()});
    }
  }
  // Protocols are asked for only where the process matched, which keeps the second batch small;
  // its results line up with ofThePids.
  std::vector<xcb_window_t> windows;
  for (const PingableWindow& window : ofThePids) windows.push_back(window.window);
  const std::vector<std::vector<std::uint32_t>> protocols =
      Values(windows, atoms_.wmProtocols, XCB_ATOM_ATOM, kMaxProtocols);
  std::vector<PingableWindow> found;
  for (std::size_t i = 0; i < ofThePids.size(); ++i) {
    if (std::find(protocols[i].begin(), protocols[i].end(), atoms_.netWmPing) != protocols[i].end()) {
      found.push_back(ofThePids[i]);
    }
  }
  return found;
}

void X11Display::SendPing(const Ping& ping) {
  const xcb_client_message_event_t event = PingEvent(atoms_, ping.window, ping.timestamp);
  // xcb_send_event reads 32 bytes whatever the event, so the message must fill exactly that.
  char bytes[32];
  static_assert(sizeof event == sizeof bytes);
  std::memcpy(bytes, &event, sizeof bytes);
  // With an empty event mask the server delivers the event to the client that created the window.
  xcb_.sendEvent(connection_, 0, ping.window, XCB_EVENT_MASK_NO_EVENT, bytes);
}

std::vector<PingAnswer> X11Display::TakeAnswers() {
  std::vector<PingAnswer> answers;
  if (!connection_) return answers;
  // Errors of requests sent without a check, such as a ping to a window that has gone, come out of
  // this queue too; their response type is 0, so AnswerOf turns them down.
  while (Owned<xcb_generic_event_t> event{xcb_.pollForEvent(connection_)}) {
    if (std::optional<PingAnswer> answer = AnswerOf(atoms_, *event)) answers.push_back(*answer);
  }
  return answers;
}

void X11Display::Flush() {
  if (Connected()) xcb_.flush(connection_);
}

}  // namespace x11_agent
