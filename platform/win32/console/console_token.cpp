/*
 * Asks the system for the console user's token and reads session and logon SID from a token.
 * Failures come back as values: an empty handle with `error` set, 0, or an empty string.
 */
#include "platform/win32/console/console_token.h"

#include <sddl.h>
#include <wtsapi32.h>

#include <vector>

namespace platform::win32 {

KernelHandle ConsoleToken(DWORD& session, DWORD& error) {
  session = ::WTSGetActiveConsoleSessionId();
  HANDLE token = nullptr;
  error = ::WTSQueryUserToken(session, &token) != FALSE ? ERROR_SUCCESS : ::GetLastError();
  return KernelHandle(token);
}

DWORD SessionOf(HANDLE token) {
  DWORD session = 0;
  DWORD size = 0;
  // A failure thus looks the same as a token of session 0.
  if (::GetTokenInformation(token, TokenSessionId, &session, sizeof session, &size) == FALSE) return 0;
  return session;
}

std::string LogonSidText(HANDLE token) {
  DWORD size = 0;
  ::GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  // The call without a buffer fails by design and only reports the size needed.
  if (size == 0 || size > 1024 * 1024) return std::string();
  // Aligned for the SID pointers inside.
  std::vector<ULONG_PTR> buffer(size / sizeof(ULONG_PTR) + 1);
  auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
  if (::GetTokenInformation(token, TokenGroups, groups, size, &size) == FALSE) return std::string();
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    // The flag has more than one bit, so all of them must be set.
    if ((groups->Groups[i].Attributes & SE_GROUP_LOGON_ID) != SE_GROUP_LOGON_ID) continue;
    char* text = nullptr;
    if (::ConvertSidToStringSidA(groups->Groups[i].Sid, &text) == FALSE) return std::string();
    const LocalMemory owned(text);
    return std::string(text);
  }
  return std::string();
}

}  // namespace platform::win32
