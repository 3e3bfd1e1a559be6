// The execute loop's beeps through the PC speaker's input device; where the
// machine has none, a beep waits out its duration so the loop keeps its pace.
#pragma once

#include <cstdint>
#include <string>

#include "platform/posix/base/scoped_fd.h"
#include "platform/sound.h"

namespace platform::posix {

// The first /dev/input event device that can play tones, or "" when none.
std::string FindPcSpeaker();

class PcSpeakerSound final : public Sound {
 public:
  // Plays through the event device at `devicePath`; "" or a device that
  // cannot be opened only waits.
  explicit PcSpeakerSound(const std::string& devicePath);

  void Beep(std::uint32_t frequencyHz, std::uint32_t durationMs) override;
  void Sleep(std::uint32_t ms) override;

 private:
  void Tone(std::uint32_t frequencyHz);

  ScopedFd device_;
};

}  // namespace platform::posix
