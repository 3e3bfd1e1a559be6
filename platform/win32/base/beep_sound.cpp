/*
 * Forwards to the blocking Windows calls; without the leading :: each method would call itself.
 */
#include "platform/win32/base/beep_sound.h"

#include <windows.h>

namespace platform::win32 {

void WinSound::Beep(std::uint32_t frequencyHz, std::uint32_t durationMs) {
  ::Beep(frequencyHz, durationMs);
}

void WinSound::Sleep(std::uint32_t ms) { ::Sleep(ms); }

}  // namespace platform::win32
