// Small text helpers that must not depend on the C locale: configuration
// words and switches are recognised the same way on every machine.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Only a to z change.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiUpper(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}
inline std::string AsciiLower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

// Equal apart from the letter case of a to z.
inline bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// True for a non-empty text of the digits 0 to 9 alone.
inline bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// What follows the last of `separators` in `path`; the whole path when none.
inline std::string FileNameAfter(const std::string& path, const char* separators) {
  const std::string::size_type cut = path.find_last_of(separators);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace platform
