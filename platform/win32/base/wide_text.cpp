/*
 * Converts in either direction with two calls: the first, given no buffer, returns the length
 * needed, and the second fills a string of that length. The text's size is passed explicitly, so
 * no terminating zero is counted or stored.
 */
#include "platform/win32/base/wide_text.h"

#include <windows.h>

namespace platform::win32 {

std::wstring WideFromAnsi(const std::string& text) {
  // The conversion call refuses a length of 0.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int chars = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (chars <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(chars), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), chars);
  return wide;
}

std::string AnsiFromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  // A UTF-8 code page takes no flags and no default character, and needs
  // neither: it holds every character.
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char* unmapped = "?";
  int bytes = ::WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr, 0, unmapped, nullptr);
  // Measures again without the options UTF-8 refuses; flags and unmapped are changed too, because
  // the filling call below must use the same ones.
  if (bytes <= 0 && ::GetACP() == CP_UTF8) {
    flags = 0;
    unmapped = nullptr;
    bytes = ::WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  }
  if (bytes <= 0) return std::string();
  std::string ansi(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, text.data(), size, ansi.data(), bytes, unmapped, nullptr);
  return ansi;
}

}  // namespace platform::win32
