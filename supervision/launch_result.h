// How one launch of an entry's program went.
#pragma once

#include <cstdint>
#include <string>

namespace supervision {

enum class LaunchOutcome { NoToken, Created, NotCreated };

struct LaunchResult {
  LaunchOutcome outcome = LaunchOutcome::NoToken;
  // NotCreated: the OS's error code (errno, GetLastError) and its text.
  std::uint32_t osError = 0;
  std::string osErrorText;
};

}  // namespace supervision
