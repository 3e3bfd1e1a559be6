// UTF-16 text in the system's ANSI code page, as the ANSI profile functions
// return a Unicode file's text to the service.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/profile_text.h"

namespace platform::win32 {

// WideCharToMultiByte into the ANSI code page with no best-fit mapping:
// nullopt when any character would have to be replaced.
std::optional<std::string> WideToAnsi(std::u16string_view text);

// UTF-8 (MultiByteToWideChar, invalid bytes refused) then WideToAnsi.
std::optional<std::string> Utf8ToAnsi(std::string_view text);

// Those conversions, named "ANSI (code page <number>)".
NarrowEncoding AnsiEncoding();

}  // namespace platform::win32
