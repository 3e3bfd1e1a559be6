// Paths between the system's wide form and the ANSI code page the
// configuration is written in.
#pragma once

#include <string>

namespace platform::win32 {

// The ANSI text in UTF-16; empty when it cannot be converted.
std::wstring WideFromAnsi(const std::string& text);

// The UTF-16 text in the ANSI code page, without best-fit mappings: a
// character the code page lacks becomes '?' (which no path holds), never a
// look-alike such as a backslash for a fullwidth backslash. Empty when the
// text cannot be converted at all.
std::string AnsiFromWide(const std::wstring& text);

}  // namespace platform::win32
