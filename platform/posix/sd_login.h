// libsystemd's sd-login, loaded for one query and unloaded after it. The
// library pulls five more in; loaded for good they would double the idle
// service's resident memory, while a query comes only when a launch is due.
#pragma once

#include <systemd/sd-login.h>

#include "platform/scoped_handle.h"

namespace platform::posix {

struct LibraryTraits {
  using Type = void*;
  static void* Invalid() { return nullptr; }
  static bool IsValid(void* library) { return library != nullptr; }
  static void Close(void* library);
};

class SdLogin {
 public:
  // Loads libsystemd.so.0; Loaded() is false when it or a function is missing.
  SdLogin();
  bool Loaded() const { return loaded_; }

  decltype(&::sd_seat_get_active) seatGetActive = nullptr;
  decltype(&::sd_session_get_state) sessionGetState = nullptr;
  decltype(&::sd_session_get_class) sessionGetClass = nullptr;
  decltype(&::sd_session_get_type) sessionGetType = nullptr;
  decltype(&::sd_session_get_display) sessionGetDisplay = nullptr;
  decltype(&::sd_session_is_active) sessionIsActive = nullptr;
  decltype(&::sd_session_get_uid) sessionGetUid = nullptr;

 private:
  template <typename Function>
  void Bind(Function& function, const char* name);

  ScopedHandle<LibraryTraits> library_;
  bool loaded_ = false;
};

}  // namespace platform::posix
