// What this test process holds of the machine right now: resident memory,
// its peak since the last reset, and open descriptors, read from /proc.
#pragma once

#include <cstddef>

namespace posix_test {

// Resident set size and its high-water mark in KiB; 0 when unreadable.
std::size_t ResidentKiB();
std::size_t PeakResidentKiB();

// Sets the high-water mark back to the present resident size; false when the
// kernel does not allow it.
bool ResetPeakResident();

// Entries of /proc/self/fd, not counting the one used to list them.
std::size_t OpenDescriptorCount();

// AddressSanitizer holds freed blocks back (its quarantine), so resident
// memory then measures the sanitizer rather than the code under test.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryIsMeaningful = false;
#else
constexpr bool kResidentMemoryIsMeaningful = true;
#endif
#else
constexpr bool kResidentMemoryIsMeaningful = true;
#endif

}  // namespace posix_test
