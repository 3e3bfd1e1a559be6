// Whether a text is a SID string as ConvertSidToStringSid writes one. Free of
// Windows headers, so the native tests table it.
#pragma once

#include <string_view>

namespace platform::win32 {

// "S-1-" then decimal numbers parted by single '-', at most 200 characters.
bool IsSidText(std::string_view text);

}  // namespace platform::win32
