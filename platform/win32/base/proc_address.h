// Typed lookup of a function exported by a loaded module.
#pragma once

#include <windows.h>

namespace platform::win32 {

// GetProcAddress with the result cast to the caller's function type; nullptr
// when the module is missing or does not export `name`.
template <typename Fn>
Fn BindProc(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // Through void(*)(), the one function type a cast to any other is allowed
  // from without a warning about incompatible signatures.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace platform::win32
