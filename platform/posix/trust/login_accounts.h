// Which accounts are people's: login accounts start at UID_MIN of
// /etc/login.defs (1000 on Debian); the ones below it are the system's own
// (daemons such as the node exporter's "prometheus").
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::posix {

inline constexpr uid_t kDefaultFirstLoginUid = 1000;

// UID_MIN as `loginDefs` sets it; kDefaultFirstLoginUid where the file is
// missing or says nothing readable.
uid_t FirstLoginUid(const std::string& loginDefs = "/etc/login.defs");

// Root, or a system account below `firstLoginUid`.
bool IsSystemAccount(uid_t uid, uid_t firstLoginUid);

}  // namespace platform::posix
