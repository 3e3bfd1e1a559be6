/*
 * Expands run codes byte by byte into text; the bytes 01 02 41 become 514 times "A".
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

std::string ExpandRuns(const std::uint8_t* data, std::size_t size, std::size_t cap) {
  std::string text;
  for (std::size_t i = 0; i < size && text.size() < cap; ++i) {
    // A 0x01 among the last two bytes has no full code after it and stays literal.
    if (data[i] != 0x01 || i + 2 >= size) {
      text += static_cast<char>(data[i]);
      continue;
    }
    const std::size_t count = data[i + 1] == 0 ? 1 : data[i + 1] * std::size_t{257};
    const char fill = data[i + 1] == 0 ? '\x01' : static_cast<char>(data[i + 2]);
    text.append(count, fill);
    i += data[i + 1] == 0 ? 1 : 2;
  }
  // The last run can overshoot the cap.
  if (text.size() > cap) text.resize(cap);
  return text;
}

void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace fuzz
