// The system's ANSI code page as the Windows command-line rules need it:
// which bytes open a double-byte character, and names folded so that equal
// keys mean the system's case-insensitive comparison calls them equal; and
// as the published metrics need it: names in UTF-8.
#pragma once

#include <string>

namespace platform {

class AnsiCodePage {
 public:
  virtual ~AnsiCodePage() = default;
  // True when `byte` opens a double-byte character, so the byte after it is
  // never a separator.
  virtual bool IsLeadByte(unsigned char byte) const = 0;
  // Two names compare equal, letter case ignored, exactly when their keys are
  // equal, so lookups can be hashed.
  virtual std::string NameKey(const std::string& name) const = 0;
  // `text` in UTF-8. A byte (or double-byte character) the code page does
  // not define is kept as it is, so the caller can escape it.
  virtual std::string ToUtf8(const std::string& text) const = 0;
};

}  // namespace platform
