/*
 * Builds the message for a Win32 error from its code and the system's text, trimmed first.
 */
#include "error_text.h"

#include <string>

namespace framework {

std::string TrimSystemText(const std::string& text) {
  std::string::size_type end = text.find_last_not_of(" \t\r\n.");
  // A text of nothing but those characters becomes empty.
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string Win32ErrorMessage(std::uint32_t code, const std::string& systemText) {
  if (code == 0) return "A Win32 API function failed";
  return "Win32 Error.  Code: " + std::to_string(code) + ".\n" + TrimSystemText(systemText);
}

}  // namespace framework
