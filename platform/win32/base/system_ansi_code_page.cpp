#include "platform/win32/base/system_ansi_code_page.h"

#include <windows.h>

#include <climits>

namespace platform::win32 {

namespace {

constexpr DWORD kKeyFlags = LCMAP_SORTKEY | NORM_IGNORECASE;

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

}  // namespace platform::win32
