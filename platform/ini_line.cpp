/*
 * Sorts one line of text into a section header, a key and value pair, or neither, and keeps no
 * state between lines. Blanks are trimmed first, then quotes are dropped, and the cut at a zero
 * byte comes last, so quotes are judged on the whole trimmed value.
 */
#include "platform/ini_line.h"

#include "platform/text.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Names and values are C strings on the other platform: they end at a zero.
std::string UpToZero(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

std::string_view Unquote(std::string_view value) {
  // The size check keeps a lone quote character from counting as both its own opening and closing.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniLine ParseIniLine(std::string_view line) {
  IniLine result;
  std::string_view text = Trim(line);
  if (text.empty() || text.front() == ';') return result;
  if (text.front() == '[') {
    // With "[a]b] x" the last ']' gives the name "a]b", and the text after it is ignored.
    std::string_view::size_type close = text.rfind(']');
    if (close == std::string_view::npos) return result;
    result.kind = IniLine::Kind::Section;
    result.name = UpToZero(Trim(text.substr(1, close - 1)));
    return result;
  }
  std::string_view::size_type equals = text.find('=');
  // A line such as "=x" has no key and stays Other.
  if (equals == std::string_view::npos || equals == 0) return result;
  result.kind = IniLine::Kind::Pair;
  result.name = UpToZero(Trim(text.substr(0, equals)));
  const std::string_view value = Trim(text.substr(equals + 1));
  result.value = UpToZero(Unquote(value));
  result.written = UpToZero(value);
  return result;
}

bool SameIniName(std::string_view a, std::string_view b) { return AsciiEqualNoCase(a, b); }

}  // namespace platform
