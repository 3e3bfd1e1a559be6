// The "StartDelay" option: its text read as a 32-bit whole number, and the
// number of ticks the service waits before it starts supervising.
#pragma once

#include <cstdint>
#include <string>

namespace supervision {

// The delay when the key is missing or its text is not a number.
constexpr std::int32_t kDefaultStartDelay = 60;

// After leading spaces: a decimal number with an optional sign, or a
// hexadecimal one introduced by $, x, X, 0x or 0X with at most eight digits
// after leading zeros, taken as two's complement. Nothing may follow the last
// digit. Anything else gives kDefaultStartDelay.
std::int32_t ParseStartDelay(const std::string& text);

// The delay divided by 4 (truncating toward zero), held to 0..65535 ticks: a
// negative delay means no delay, a huge one the longest that can be counted.
std::uint16_t DelayTicksFor(std::int32_t startDelay);

}  // namespace supervision
