// Beep and Sleep of the Windows API.
#pragma once

#include "platform/sound.h"

namespace platform::win32 {

class WinSound final : public Sound {
 public:
  void Beep(std::uint32_t frequencyHz, std::uint32_t durationMs) override;
  void Sleep(std::uint32_t ms) override;
};

}  // namespace platform::win32
