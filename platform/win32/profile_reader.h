// The INI reader over the Windows profile functions (GetPrivateProfileStringA).
#pragma once

#include <memory>
#include <string>

#include "platform/limits.h"
#include "platform/profile.h"

namespace platform::win32 {

// Section names come through one buffer of kSectionListBytes, so names that
// do not fit are not seen (the last one may arrive cut short, as the system
// leaves it); values through kValueBytes, so at most kMaxValueChars
// characters of a value are read. A missing file reads as empty.

std::unique_ptr<ProfileReader> OpenProfile(const std::string& path);

}  // namespace platform::win32
