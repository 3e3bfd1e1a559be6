// The texts the service shows an operator for an OS error.
#pragma once

#include <cstdint>
#include <string>

namespace framework {

// The system's text with trailing blanks, line breaks and full stops removed.
std::string TrimSystemText(const std::string& text);

// "Win32 Error.  Code: <code>." a line feed and the trimmed system text; "A
// Win32 API function failed" when the system reports no code.
std::string Win32ErrorMessage(std::uint32_t code, const std::string& systemText);

}  // namespace framework
