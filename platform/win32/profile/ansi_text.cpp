#include "platform/win32/profile/ansi_text.h"

#include <windows.h>

#include <climits>

namespace platform::win32 {

std::optional<std::string> WideToCodePage(unsigned codePage, std::u16string_view text) {
  if (text.empty()) return std::string();
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // UTF-8 takes neither the best-fit flag nor a default character (the call
  // fails if given them), and has every character: only a lone surrogate is
  // refused, which the OS-free conversion does on every version of Windows.
  if (codePage == CP_UTF8) return Utf16ToUtf8(text);
  // Without best fit a character the code page lacks becomes the default
  // character, and the flag says so: a silent "?" or a look-alike letter in
  // a path would start another program.
  BOOL usedDefault = FALSE;
  const int size = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr,
                                         &usedDefault);
  if (size <= 0 || usedDefault != FALSE) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(size), '\0');
  const int written = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, length, narrow.data(), size,
                                            nullptr, &usedDefault);
  if (written != size || usedDefault != FALSE) return std::nullopt;
  return narrow;
}

std::optional<std::string> Utf8ToCodePage(unsigned codePage, std::string_view text) {
  if (text.empty()) return std::string();
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int length = static_cast<int>(text.size());
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::u16string wide(static_cast<std::size_t>(size), u'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length,
                            reinterpret_cast<wchar_t*>(wide.data()), size) != size) {
    return std::nullopt;
  }
  return WideToCodePage(codePage, wide);
}

// The profile functions hand both Unicode forms to an ANSI caller in the
// ANSI code page, and so does the service.
NarrowEncoding CodePageEncoding(unsigned codePage) {
  return NarrowEncoding{[codePage](std::u16string_view text) { return WideToCodePage(codePage, text); },
                        "ANSI (code page " + std::to_string(codePage) + ")",
                        [codePage](std::string_view text) { return Utf8ToCodePage(codePage, text); }};
}

NarrowEncoding AnsiEncoding() { return CodePageEncoding(::GetACP()); }

}  // namespace platform::win32
