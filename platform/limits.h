// Sizes both platforms' readers and process tables keep to, so that a
// configuration and a process name mean the same on each.
#pragma once

#include <cstddef>

namespace platform {

// Section names are read through one buffer of this many bytes: names that do
// not fit are not seen.
inline constexpr std::size_t kSectionListBytes = 16384;
// A value is read through a buffer of this many bytes, its closing zero
// included: at most kValueBytes - 1 characters of a value are read.
inline constexpr std::size_t kValueBytes = 2048;
inline constexpr std::size_t kMaxValueChars = kValueBytes - 1;
// A process path is read through a buffer of this many bytes, its closing
// zero included: names are cut at kProcessNameBytes - 1 bytes.
inline constexpr std::size_t kProcessNameBytes = 260;

}  // namespace platform
