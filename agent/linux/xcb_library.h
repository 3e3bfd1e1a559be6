// libxcb, loaded when the agent starts: neither the service nor its package
// depends on X, and a machine without the library simply has no agent. Only
// the functions the agent calls are bound.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include "platform/posix/base/sd_library.h"

namespace x11_agent {

class XcbLibrary {
 public:
  // Loaded() is false when libxcb.so.1 or one of the functions is missing.
  XcbLibrary();
  bool Loaded() const { return loaded_; }

  decltype(&::xcb_connect) connect = nullptr;
  decltype(&::xcb_disconnect) disconnect = nullptr;
  decltype(&::xcb_connection_has_error) connectionHasError = nullptr;
  decltype(&::xcb_get_setup) getSetup = nullptr;
  decltype(&::xcb_setup_roots_iterator) setupRootsIterator = nullptr;
  decltype(&::xcb_screen_next) screenNext = nullptr;
  decltype(&::xcb_get_file_descriptor) getFileDescriptor = nullptr;
  decltype(&::xcb_flush) flush = nullptr;
  decltype(&::xcb_poll_for_event) pollForEvent = nullptr;
  decltype(&::xcb_intern_atom) internAtom = nullptr;
  decltype(&::xcb_intern_atom_reply) internAtomReply = nullptr;
  decltype(&::xcb_get_property) getProperty = nullptr;
  decltype(&::xcb_get_property_reply) getPropertyReply = nullptr;
  decltype(&::xcb_get_property_value) getPropertyValue = nullptr;
  decltype(&::xcb_get_property_value_length) getPropertyValueLength = nullptr;
  decltype(&::xcb_query_tree) queryTree = nullptr;
  decltype(&::xcb_query_tree_reply) queryTreeReply = nullptr;
  decltype(&::xcb_query_tree_children) queryTreeChildren = nullptr;
  decltype(&::xcb_query_tree_children_length) queryTreeChildrenLength = nullptr;
  decltype(&::xcb_change_window_attributes) changeWindowAttributes = nullptr;
  decltype(&::xcb_send_event) sendEvent = nullptr;

 private:
  platform::ScopedHandle<platform::posix::LibraryTraits> library_;
  bool loaded_ = false;
};

}  // namespace x11_agent
