// Eight hexadecimal digits from the system's random source, for names
// nobody can guess in advance.
#pragma once

#include <optional>
#include <string>

namespace platform::win32 {

// Empty when the system gives no random bytes.
std::optional<std::string> RandomHex();

}  // namespace platform::win32
