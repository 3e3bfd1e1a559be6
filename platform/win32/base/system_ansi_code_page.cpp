#include "platform/win32/base/system_ansi_code_page.h"

#include <windows.h>

#include <climits>

namespace platform::win32 {

namespace {

constexpr DWORD kKeyFlags = LCMAP_SORTKEY | NORM_IGNORECASE;

// The UTF-8 of one character of the ANSI code page (`length` bytes at
// `bytes`), or empty when the code page does not define it.
std::string CharacterToUtf8(const char* bytes, int length) {
  wchar_t wide[2] = {};
  const int chars = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
  if (chars <= 0) return {};
  char utf8[8] = {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, chars, utf8, sizeof utf8, nullptr, nullptr);
  return size > 0 ? std::string(utf8, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace

bool WinAnsiCodePage::IsLeadByte(unsigned char byte) const { return ::IsDBCSLeadByte(byte) != 0; }

std::string WinAnsiCodePage::NameKey(const std::string& name) const {
  if (name.size() > static_cast<std::size_t>(INT_MAX)) return {};
  // A length of 0 is refused, so the empty name goes as a terminated string:
  // its key is then the bare level separators, which is also the key of a
  // name made only of characters the comparison ignores (a soft hyphen).
  const int length = name.empty() ? -1 : static_cast<int>(name.size());
  // First call: the key's size in bytes, its terminating zero included.
  const int size = ::LCMapStringA(LOCALE_USER_DEFAULT, kKeyFlags, name.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::string key(static_cast<std::size_t>(size), '\0');
  const int written =
      ::LCMapStringA(LOCALE_USER_DEFAULT, kKeyFlags, name.data(), length, key.data(), size);
  if (written <= 0) return {};
  key.resize(static_cast<std::size_t>(written - 1));
  return key;
}

std::string WinAnsiCodePage::ToUtf8(const std::string& text) const {
  // Where the ANSI code page is UTF-8 already, the names are kept: bytes
  // that are not UTF-8 are the caller's to escape.
  if (::GetACP() == CP_UTF8) return text;
  std::string utf8;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = IsLeadByte(byte) && i + 1 < text.size() ? 2 : 1;
    const std::string converted = byte < 0x80 ? std::string(1, text[i])
                                              : CharacterToUtf8(text.data() + i, static_cast<int>(length));
    utf8 += converted.empty() ? text.substr(i, length) : converted;
    i += length;
  }
  return utf8;
}

}  // namespace platform::win32
