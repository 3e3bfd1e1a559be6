/*
 * Binds the sd-login functions in turn and stops at the first one missing; the pointers after it
 * stay null, so callers must check Loaded() before using them.
 */
#include "platform/posix/console/sd_login.h"

namespace platform::posix {

SdLogin::SdLogin() {
  loaded_ = library_.Bind(seatGetActive, "sd_seat_get_active") &&
            library_.Bind(sessionGetState, "sd_session_get_state") &&
            library_.Bind(sessionGetClass, "sd_session_get_class") &&
            library_.Bind(sessionGetType, "sd_session_get_type") &&
            library_.Bind(sessionGetDisplay, "sd_session_get_display") &&
            library_.Bind(sessionIsActive, "sd_session_is_active") &&
            library_.Bind(sessionGetUid, "sd_session_get_uid");
}

}  // namespace platform::posix
