/*
 * Builds the quoted string in one pass over the bytes, copying printable ASCII and whole UTF-8
 * sequences and sending the rest, 0x7F included, to AppendEscaped.
 */
#include "supervision/json_text.h"

#include "supervision/utf8.h"

namespace supervision {
namespace {

void AppendEscaped(std::string& out, unsigned char c) {
  static const char hex[] = "0123456789abcdef";
  out += "\\u00";
  out += hex[c >> 4];
  out += hex[c & 0xF];
}

}  // namespace

std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up compare and index the hex table as positive numbers.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (const std::size_t length = c >= 0x80 ? WellFormedUtf8Length(text, i) : 0; length > 0) {
      out.append(text, i, length);
      // The loop's own ++i takes the last byte.
      i += length - 1;
    } else {
      AppendEscaped(out, c);
    }
  }
  return out + "\"";
}

}  // namespace supervision
