// Helpers shared by the fuzz targets: turning a small input into a large
// text, and stopping with a message when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The input as text, where the three bytes 0x01 n c stand for n x 257 copies
// of c (n = 0 stands for a single 0x01). Lets a short input reach the
// readers' 2 KiB, 16 KiB and 64 KiB limits. The result stops at `cap` bytes.
std::string ExpandRuns(const std::uint8_t* data, std::size_t size, std::size_t cap);

// Aborts (so libFuzzer saves the input) when `holds` is false.
void Require(bool holds, const char* property);

}  // namespace fuzz
