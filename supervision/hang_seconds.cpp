/*
 * Reads a hang limit from text in two ways that share WholeNumber: ParseHangSeconds gives the
 * value to use, and HangSecondsProblemOf says why a text was turned down. Both must keep the same
 * minimum, or a value could be switched off without a reason being given.
 */
#include "hang_seconds.h"

#include <limits>
#include <optional>

namespace supervision {
namespace {

// The whole number `text` holds between blanks, capped at the largest
// uint32; nullopt when it holds anything else.
std::optional<std::uint32_t> WholeNumber(const std::string& text) {
  const std::string::size_type first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const std::string::size_type last = text.find_last_not_of(" \t");
  std::uint64_t value = 0;
  for (std::string::size_type i = first; i <= last; ++i) {
    // Signs, decimal points and inner blanks fail here, so "-5", "1.5" and "1 0" give nullopt.
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Capping after each digit keeps the next step, at most 4294967295 * 10 + 9, well inside 64
    // bits, while later characters are still checked.
    if (value > std::numeric_limits<std::uint32_t>::max()) value = std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint32_t ParseHangSeconds(const std::string& text) {
  const std::optional<std::uint32_t> seconds = WholeNumber(text);
  if (!seconds || *seconds < kMinimumHangSeconds) return 0;
  return *seconds;
}

HangSecondsProblem HangSecondsProblemOf(const std::string& text) {
  // Tested first because WholeNumber gives nullopt for a blank text too, which would otherwise be
  // reported as NotANumber.
  if (text.find_first_not_of(" \t") == std::string::npos) return HangSecondsProblem::None;
  const std::optional<std::uint32_t> seconds = WholeNumber(text);
  if (!seconds) return HangSecondsProblem::NotANumber;
  // "0" is a deliberate off and no problem; "9" is below the minimum; "10" is accepted.
  if (*seconds != 0 && *seconds < kMinimumHangSeconds) return HangSecondsProblem::BelowMinimum;
  return HangSecondsProblem::None;
}

}  // namespace supervision
