// The configuration opener of the service: reads the file only when no
// ordinary user can change it, its folder, or the folder's place in its
// parent (trust_finding.h has the rule).
#pragma once

#include <string>

#include "platform/profile.h"
#include "platform/win32/trust/opened_trust.h"

namespace platform::win32 {

// The parent of the folder is checked for the rights that would let a user
// replace the folder; the folder and the file are opened without following
// links and checked as opened, and the file is read through the very handle
// that was checked. An untrusted file reads as a missing one, and the problem
// says who can change what and how to fix it. A missing folder or file reads
// as empty, without a problem.
OpenedProfile OpenTrustedProfile(const std::string& path);

// The same with the security of each object read by `readSecurity`: for a
// test build that runs where the file system keeps no owners (see
// opened_trust.h).
OpenedProfile OpenTrustedProfileWith(const std::string& path, SecurityReader readSecurity);

}  // namespace platform::win32
