// Whether a security descriptor lets only administrators change its object:
// the rule of trust_finding.h applied to a descriptor alone, so it needs no
// file and no particular account. Reparse points are the business of the
// path check (path_trust.h), which reads the descriptor from the object.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/trust/trust_finding.h"

namespace platform::win32 {

// The SIDs that may own or change a trusted object.
inline constexpr const char* kSystemSid = "S-1-5-18";
inline constexpr const char* kAdministratorsSid = "S-1-5-32-544";
inline constexpr const char* kTrustedInstallerSid =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The finding for the object at `path` whose owner and access list
// `descriptor` holds. Its fix covers every untrusted owner and grant seen.
TrustFinding CheckTrust(PSECURITY_DESCRIPTOR descriptor, const std::string& path,
                        TrustedObject kind);

}  // namespace platform::win32
