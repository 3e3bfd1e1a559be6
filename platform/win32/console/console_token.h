// The console user's token as WTS gives it, and what the launches and the
// agent ask of a token: its session and its logon SID.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/base/handles.h"

namespace platform::win32 {

// The active console session's user token (WTSQueryUserToken, which only
// the local system account may call); `session` is the console session
// (0xFFFFFFFF: none) and `error` why no token came (ERROR_NO_TOKEN:
// nobody is logged on there).
KernelHandle ConsoleToken(DWORD& session, DWORD& error);

// The token's session; 0 when it cannot be asked.
DWORD SessionOf(HANDLE token);

// The token's logon SID (the group marked SE_GROUP_LOGON_ID, one per
// logon) as a SID string; empty when the token has none or cannot be read.
std::string LogonSidText(HANDLE token);

}  // namespace platform::win32
