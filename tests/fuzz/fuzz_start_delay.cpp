// The "StartDelay" text against a second reading of the same grammar built
// on std::from_chars: both must agree on every input, and turning the number
// into ticks must be defined for every value.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "supervision/start_delay.h"

namespace {

// The whole of `digits` as a number of `base`, or nothing.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view digits, int base) {
  Number value{};
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::int32_t> Hexadecimal(std::string_view digits) {
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) return std::nullopt;
  auto value = WholeNumber<std::uint64_t>(digits, 16);
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
}

std::optional<std::int32_t> Decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  }
  auto value = WholeNumber<std::int64_t>(text, 10);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

std::int32_t Expected(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::optional<std::int32_t> value;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    value = Hexadecimal(text.substr(2));
  } else if (text.starts_with("$") || text.starts_with("x") || text.starts_with("X")) {
    value = Hexadecimal(text.substr(1));
  } else {
    value = Decimal(text);
  }
  return value.value_or(supervision::kDefaultStartDelay);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::int32_t delay = supervision::ParseStartDelay(text);
  fuzz::Require(delay == Expected(text), "the start delay follows its grammar");
  (void)supervision::DelayTicksFor(delay);
  return 0;
}
