// A candidate configuration read as the service would read it, before it is
// installed: the same reader, but no judgement of its owner or folder (a
// tool writes a candidate wherever it likes, often a temporary folder).
#pragma once

#include <string>

#include "platform/profile.h"

namespace platform::posix {

// Nothing at `path` reads as missing; a path that cannot be opened or is no
// regular file reads as empty, marked notOpened, with the reason.
OpenedProfile ReadCandidateProfile(const std::string& path);

}  // namespace platform::posix
