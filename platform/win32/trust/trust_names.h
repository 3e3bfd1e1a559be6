// The Windows names of the things a trust finding names: the well-known
// groups by SID and the access rights by bit. These are the system's own
// names for its constants, as its tools show them, so they are kept with the
// constants here rather than with the sentences in texts/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/trust/trust_finding.h"

namespace platform::win32 {

// "Name (SID)" for the well-known groups, else the SID alone. Names are fixed
// here rather than looked up, so the text does not depend on the system's
// language or on a name service being reachable.
std::string SidName(const std::string& sid);

// The rights in `mask`, comma-separated, as they read on an object of `kind`.
std::string RightNames(std::uint32_t mask, TrustedObject kind);

}  // namespace platform::win32
