// Names of running programs compared without regard to letter case. A key is
// folded once per name; two keys are equal exactly when the platform's
// case-insensitive comparison calls the names equal, so lookups can be hashed.
#pragma once

#include <string>

namespace platform {

// Windows: the LCMapStringA sort key with NORM_IGNORECASE for the user's
// default locale. Linux: the name with ASCII letters folded to lower case.
std::string NameKey(const std::string& name);

}  // namespace platform
