// Wine keeps no owners or access lists: it reports every file of the host
// user as owned by one Wine account with that account's full control,
// whatever was set, so the real trust rule refuses every configuration
// there. Test builds open the configuration through this opener instead: it
// reads each object's security from the system as the service does and only
// renames that one account to Administrators before the trust rule sees it.
// Everything else of the rule stays live: links, other accounts' grants,
// entries for Everyone. The service's own folders (status, launch records)
// are judged through the same reader.
#pragma once

#include <string>

#include "platform/profile.h"
#include "platform/win32/trust/opened_trust.h"

namespace wine_owner {

// The object's security as the system reads it, Wine's one account renamed.
platform::win32::LocalMemory ReadAsAdministrators(HANDLE object, DWORD& error);

platform::OpenedProfile OpenAsAdministrators(const std::string& path);

}  // namespace wine_owner
