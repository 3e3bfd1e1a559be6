// UTF-16 text in the system's ANSI code page, as the ANSI profile functions
// return a Unicode file's text to the service.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/profile_text.h"

namespace platform::win32 {

// WideCharToMultiByte into `codePage` with no best-fit mapping: nullopt when
// any character would have to be replaced. Where the code page is UTF-8
// (65001) nothing needs replacing; a lone surrogate is refused.
std::optional<std::string> WideToCodePage(unsigned codePage, std::u16string_view text);

// UTF-8 (MultiByteToWideChar, invalid bytes refused) then WideToCodePage.
std::optional<std::string> Utf8ToCodePage(unsigned codePage, std::string_view text);

// Those conversions into `codePage`, named "ANSI (code page <number>)".
NarrowEncoding CodePageEncoding(unsigned codePage);

// CodePageEncoding of the system's ANSI code page.
NarrowEncoding AnsiEncoding();

}  // namespace platform::win32
