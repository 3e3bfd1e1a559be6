/*
 * Turns the option's text into a number and the number into ticks. ParseStartDelay skips leading
 * spaces, ParseNumber picks the base from the prefix, and a nullopt from either parser becomes the
 * default delay.
 */
#include "start_delay.h"

#include <optional>

namespace supervision {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> ParseHex(const std::string& digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    // Leading zeros do not count: $00000000F gives 15, while $100000000 has nine significant
    // digits and is refused before the shift pushes out its leading 1.
    if (value != 0 || d != 0) ++significant;
    if (significant > 8) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return static_cast<std::int32_t>(value);  // two's complement: $FFFFFFFC is -4
}

std::optional<std::int32_t> ParseDecimal(const std::string& text) {
  std::string::size_type i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Lets 2147483648 through because the sign is applied later: with a minus it fits, without one
    // it is refused below. Testing after each digit also keeps long input from overflowing the
    // 64-bit value.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') return ParseHex(text.substr(1));
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(text.substr(2));
  }
  return ParseDecimal(text);
}

}  // namespace

std::int32_t ParseStartDelay(const std::string& text) {
  std::string::size_type start = text.find_first_not_of(' ');
  if (start == std::string::npos) return kDefaultStartDelay;
  return ParseNumber(text.substr(start)).value_or(kDefaultStartDelay);
}

std::uint16_t DelayTicksFor(std::int32_t startDelay) {
  // The default 60 gives 15 ticks; -8 gives -2, held to 0; 262144 gives 65536, held to 65535.
  const std::int32_t ticks = startDelay / 4;
  if (ticks < 0) return 0;
  if (ticks > 65535) return 65535;
  return static_cast<std::uint16_t>(ticks);
}

}  // namespace supervision
