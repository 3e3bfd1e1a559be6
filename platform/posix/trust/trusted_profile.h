// The configuration as the Linux service reads it: our INI reader, but only
// over a file that root alone can have written.
#pragma once

#include <string>

#include "platform/profile.h"

namespace platform::posix {

// An untrusted file reads as missing; the problem says which path is unsafe,
// why, and how to fix it.
OpenedProfile OpenTrustedProfile(const std::string& path);

}  // namespace platform::posix
