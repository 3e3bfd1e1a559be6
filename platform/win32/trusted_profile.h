// The configuration opener of the service: reads the file only when neither
// it nor its folder can be changed by an ordinary user.
#pragma once

#include <string>

#include "platform/profile.h"

namespace platform::win32 {

// An untrusted file reads as a missing one; the problem says which group can
// change it and how to fix that.
OpenedProfile OpenTrustedProfile(const std::string& path);

}  // namespace platform::win32
