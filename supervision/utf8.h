// Telling well-formed UTF-8 from the bytes of a code page, for the texts
// the service publishes in UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace supervision {

// The length of the well-formed UTF-8 sequence that starts at `text[i]`, or
// 0 when the bytes there are not one (a stray byte, an overlong form, a
// surrogate, a code point beyond U+10FFFF). ASCII is not counted: 0 for a
// byte below 0x80 too.
std::size_t WellFormedUtf8Length(const std::string& text, std::size_t i);

}  // namespace supervision
