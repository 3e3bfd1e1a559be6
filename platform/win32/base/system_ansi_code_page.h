// The system's ANSI code page: lead bytes from IsDBCSLeadByte, name keys from
// LCMapStringA sort keys for the user's default locale, UTF-8 through
// MultiByteToWideChar.
#pragma once

#include "platform/ansi_code_page.h"

namespace platform::win32 {

class WinAnsiCodePage final : public AnsiCodePage {
 public:
  bool IsLeadByte(unsigned char byte) const override;
  // Two sort keys made with NORM_IGNORECASE are equal exactly when
  // CompareStringA, with the same locale and flags, calls the names equal.
  std::string NameKey(const std::string& name) const override;
  // Character by character (MultiByteToWideChar refusing invalid ones, then
  // UTF-8), so one character the code page lacks keeps only its own bytes.
  std::string ToUtf8(const std::string& text) const override;
};

}  // namespace platform::win32
