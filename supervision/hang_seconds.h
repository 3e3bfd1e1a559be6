// The HangSeconds key of a program section: how long the program may stop
// answering before it is ended and started again.
#pragma once

#include <cstdint>
#include <string>

namespace supervision {

// Anything shorter would end a program that is only busy for a moment.
constexpr std::uint32_t kMinimumHangSeconds = 10;

// The seconds `text` sets, or 0 (off) when it is empty, 0, below
// kMinimumHangSeconds or not a whole number of seconds (blanks around it
// aside). A number too large for the service's clock reads as the largest
// it can count, which is as good as never.
std::uint32_t ParseHangSeconds(const std::string& text);

// Why `text` leaves hang detection off although it is not empty: it is not a
// whole number, or below the minimum. Empty when `text` is empty, "0" or a
// valid number.
enum class HangSecondsProblem { None, NotANumber, BelowMinimum };
HangSecondsProblem HangSecondsProblemOf(const std::string& text);

}  // namespace supervision
