// What one line of an INI file says. OS-free: both platforms' readers parse
// with it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct IniLine {
  enum class Kind { Other, Section, Pair } kind = Kind::Other;
  std::string name;   // the section name, or the key of a pair
  std::string value;  // the value of a pair
  // The value as written, before the pair of surrounding quotes is dropped
  // (blanks trimmed and cut at a zero byte like `value`).
  std::string written;
};

// "[name]" (up to the last ']') is a section header; "key=value" a pair.
// Names, keys and values lose surrounding blanks, a value one pair of
// matching surrounding quotes, and each is cut at a zero byte. Blank lines,
// lines starting with ';' and anything else are Other.
IniLine ParseIniLine(std::string_view line);

// Section names and keys match without regard to ASCII letter case.
bool SameIniName(std::string_view a, std::string_view b);

}  // namespace platform
