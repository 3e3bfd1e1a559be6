/*
 * Draws one 32-bit number from the system's generator and prints it in hexadecimal, zero-padded:
 * 0x2a gives 0000002a.
 */
#include "platform/win32/base/random_hex.h"

#include <windows.h>

#include <ntsecapi.h>

#include <cstdio>

namespace platform::win32 {

std::optional<std::string> RandomHex() {
  ULONG random = 0;
  if (RtlGenRandom(&random, sizeof random) == FALSE) return std::nullopt;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08lx", random);
  return std::string(digits);
}

}  // namespace platform::win32
