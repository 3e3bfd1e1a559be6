/*
 * Loads libsystemd and looks up its login functions by name into typed pointers. Check Loaded()
 * before calling through them, and don't use them after the object is gone, since the library is
 * closed with it.
 */
#include "sd_login.h"

#include <dlfcn.h>

namespace platform::posix {

void LibraryTraits::Close(void* library) { ::dlclose(library); }

SdLogin::SdLogin() : library_(::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL)) {
  if (!library_) return;
  loaded_ = true;
  Bind(seatGetActive, "sd_seat_get_active");
  Bind(sessionGetState, "sd_session_get_state");
  Bind(sessionGetClass, "sd_session_get_class");
  Bind(sessionGetType, "sd_session_get_type");
  Bind(sessionGetDisplay, "sd_session_get_display");
  Bind(sessionIsActive, "sd_session_is_active");
  Bind(sessionGetUid, "sd_session_get_uid");
}

template <typename Function>
void SdLogin::Bind(Function& function, const char* name) {
  function = reinterpret_cast<Function>(::dlsym(library_.Get(), name));
  // One missing function clears the flag for good; later lookups that succeed don't set it again.
  if (!function) loaded_ = false;
}

}  // namespace platform::posix
