/*
 * Opens libxcb at run time and looks up each function by name, so that callers go through the
 * member pointers once Loaded() has returned true.
 */
#include "agent/linux/xcb_library.h"

#include <dlfcn.h>

#include "platform/posix/console/agent_messages.h"

namespace x11_agent {
namespace {

// The cast takes the member's type as given: a name paired with the wrong member would still
// compile and bind.
template <typename Function>
bool Bind(void* library, Function& function, const char* name) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace

// RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps
// the library's symbols out of the global scope.
XcbLibrary::XcbLibrary() : library_(::dlopen(platform::posix::kXcbLibraryName, RTLD_NOW | RTLD_LOCAL)) {
  if (!library_) return;
  void* lib = library_.Get();
  // The chain stops at the first missing name, leaving the later pointers null and loaded_ false.
  loaded_ = Bind(lib, connect, "xcb_connect") && Bind(lib, disconnect, "xcb_disconnect") &&
            Bind(lib, connectionHasError, "xcb_connection_has_error") && Bind(lib, getSetup, "xcb_get_setup") &&
            Bind(lib, setupRootsIterator, "xcb_setup_roots_iterator") && Bind(lib, screenNext, "xcb_screen_next") &&
            Bind(lib, getFileDescriptor, "xcb_get_file_descriptor") && Bind(lib, flush, "xcb_flush") &&
            Bind(lib, pollForEvent, "xcb_poll_for_event") && Bind(lib, internAtom, "xcb_intern_atom") &&
            Bind(lib, internAtomReply, "xcb_intern_atom_reply") && Bind(lib, getProperty, "xcb_get_property") &&
            Bind(lib, getPropertyReply, "xcb_get_property_reply") &&
            Bind(lib, getPropertyValue, "xcb_get_property_value") &&
            Bind(lib, getPropertyValueLength, "xcb_get_property_value_length") &&
            Bind(lib, queryTree, "xcb_query_tree") && Bind(lib, queryTreeReply, "xcb_query_tree_reply") &&
            Bind(lib, queryTreeChildren, "xcb_query_tree_children") &&
            Bind(lib, queryTreeChildrenLength, "xcb_query_tree_children_length") &&
            Bind(lib, changeWindowAttributes, "xcb_change_window_attributes") &&
            Bind(lib, sendEvent, "xcb_send_event");
}

}  // namespace x11_agent
