// The account a token belongs to, as "DOMAIN\name" for an operator, and as
// its SID string for the service's own comparisons.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// The token's user (opened with TOKEN_QUERY) as "DOMAIN\name", its SID
// string when the name cannot be looked up, or empty when the token cannot
// be read.
std::string TokenUserName(HANDLE token);

// The token's user as a SID string ("S-1-5-21-..."); empty when the token
// cannot be read.
std::string TokenUserSid(HANDLE token);

// The user of the running process `process` (opened with at least
// PROCESS_QUERY_LIMITED_INFORMATION) as a SID string; empty when its token
// cannot be opened or read.
std::string ProcessUserSid(HANDLE process);

}  // namespace platform::win32
