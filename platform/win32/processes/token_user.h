// The account a token belongs to, as "DOMAIN\name" for an operator.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// The token's user (opened with TOKEN_QUERY) as "DOMAIN\name", its SID
// string when the name cannot be looked up, or empty when the token cannot
// be read.
std::string TokenUserName(HANDLE token);

}  // namespace platform::win32
