// The configuration opener of the service: reads the file only when neither
// it nor its folder can be changed by an ordinary user.
#pragma once

#include <memory>
#include <string>

#include "platform/profile.h"

namespace platform::win32 {

// An untrusted file reads as a missing one, and one error entry under the
// service's event source says which group can change it and how to fix that.
std::unique_ptr<ProfileReader> OpenTrustedProfile(const std::string& path);

}  // namespace platform::win32
