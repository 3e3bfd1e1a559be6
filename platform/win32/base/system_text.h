// The system's own text for a Win32 error code.
#pragma once

#include <cstdint>
#include <string>

namespace platform::win32 {

// FormatMessage's text for `code` in the system's language, as the system
// gives it (line break included); empty when the system has none.
std::string SystemText(std::uint32_t code);

}  // namespace platform::win32
