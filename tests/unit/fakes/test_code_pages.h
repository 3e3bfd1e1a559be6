// Stand-ins for the system's ANSI code page, so the Windows command-line
// rules run natively: Windows-1252 with its letter-case pairs, and the
// Japanese double-byte code page's lead bytes. The one set for the unit
// tests, the fuzz targets and the benchmarks, so all of them exercise the
// rules over the same code pages.
#pragma once

#include <string>

#include "platform/ansi_code_page.h"

namespace fakes {

// Windows-1252: no lead bytes; A-Z, the Latin-1 letters (not the
// multiplication and division signs) and Š Œ Ž Ÿ fold to lower case.
class Cp1252CodePage final : public platform::AnsiCodePage {
 public:
  bool IsLeadByte(unsigned char) const override { return false; }
  std::string NameKey(const std::string& name) const override {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
    return key;
  }
  // Latin-1's letters are Windows-1252's; 0x80-0x9F and the bytes the code
  // page leaves undefined are kept.
  std::string ToUtf8(const std::string& text) const override {
    std::string utf8;
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0xA0) {
        utf8 += c;
      } else {
        utf8 += static_cast<char>(0xC0 | (b >> 6));
        utf8 += static_cast<char>(0x80 | (b & 0x3F));
      }
    }
    return utf8;
  }

 private:
  static unsigned char Lower(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 0x10;
    if (c == 0x9F) return 0xFF;
    return c;
  }
};

// Code page 932: lead bytes 0x81-0x9F and 0xE0-0xFC; only ASCII letters
// fold, and never a trail byte.
class Cp932CodePage final : public platform::AnsiCodePage {
 public:
  bool IsLeadByte(unsigned char b) const override {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  }
  std::string NameKey(const std::string& name) const override {
    std::string key = name;
    for (std::size_t i = 0; i < key.size(); ++i) {
      if (IsLeadByte(static_cast<unsigned char>(key[i]))) {
        ++i;
      } else if (key[i] >= 'A' && key[i] <= 'Z') {
        key[i] = static_cast<char>(key[i] - 'A' + 'a');
      }
    }
    return key;
  }
  // Only ASCII is known here; every other byte is kept.
  std::string ToUtf8(const std::string& text) const override { return text; }
};

}  // namespace fakes
