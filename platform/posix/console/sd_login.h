// libsystemd's sd-login, loaded for one query and unloaded after it.
#pragma once

#include <systemd/sd-login.h>

#include "platform/posix/base/sd_library.h"

namespace platform::posix {

class SdLogin {
 public:
  // Loaded() is false when libsystemd.so.0 or a function is missing.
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
  SdLibrary library_;
  bool loaded_ = false;
};

}  // namespace platform::posix
