// The beep and the pause of the service's execute loop, behind an interface so
// tests can run the loop without waiting.
#pragma once

#include <cstdint>

namespace platform {

class Sound {
 public:
  virtual ~Sound() = default;
  // Plays a tone and returns when it has played (or its time has passed).
  virtual void Beep(std::uint32_t frequencyHz, std::uint32_t durationMs) = 0;
  virtual void Sleep(std::uint32_t ms) = 0;
};

}  // namespace platform
