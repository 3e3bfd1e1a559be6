/*
 * Checks the form alone, not whether such an account exists.
 */
#include "platform/win32/base/sid_text.h"

namespace platform::win32 {

bool IsSidText(std::string_view text) {
  if (text.size() > 200 || !text.starts_with("S-1-") || text.back() == '-') return false;
  for (std::size_t i = 4; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // At i = 4 the character before is the prefix's own hyphen, so "S-1--5" is refused.
    if (!digit && (text[i] != '-' || text[i - 1] == '-')) return false;
  }
  return true;
}

}  // namespace platform::win32
