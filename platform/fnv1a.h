// FNV-1a, 64 bits: a small, stable digest that tells two long names apart
// where only part of a name fits (a cut unit name, a cut job or file name).
// The same bytes give the same digest on every system and in every build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline std::uint64_t Fnv1a64(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// `value`'s lowest `digits` hexadecimal digits, most significant first, in
// the digits of `hex` ("0123456789abcdef" or its upper-case form).
inline void AppendHexDigits(std::string& out, std::uint64_t value, int digits, const char* hex) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0x0F];
}

}  // namespace platform
