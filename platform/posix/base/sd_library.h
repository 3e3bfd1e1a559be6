// libsystemd loaded for the length of one use and unloaded after it. The
// library pulls five more in; loaded for good they would double the idle
// service's resident memory, while it is needed only when a launch is due.
#pragma once

#include <dlfcn.h>

#include "platform/scoped_handle.h"

namespace platform::posix {

struct LibraryTraits {
  using Type = void*;
  static void* Invalid() { return nullptr; }
  static bool IsValid(void* library) { return library != nullptr; }
  static void Close(void* library) { ::dlclose(library); }
};

class SdLibrary {
 public:
  SdLibrary() : library_(::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL)) {}
  bool Loaded() const { return library_.IsValid(); }

  // Points `function` at the library's `name`; false (and nullptr) when the
  // library or the function is missing.
  template <typename Function>
  bool Bind(Function& function, const char* name) const {
    function = library_ ? reinterpret_cast<Function>(::dlsym(library_.Get(), name)) : nullptr;
    return function != nullptr;
  }

 private:
  ScopedHandle<LibraryTraits> library_;
};

}  // namespace platform::posix
