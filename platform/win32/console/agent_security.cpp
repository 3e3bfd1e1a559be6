/*
 * Builds both descriptors from one template; process and thread differ only in the query right the
 * user and OWNER RIGHTS get.
 */
#include "platform/win32/console/agent_security.h"

#include <cstdio>

#include "platform/win32/base/sid_text.h"

namespace platform::win32 {
namespace {

std::string Allow(unsigned long mask, const std::string& sid) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%lx", mask);
  return "(A;;" + std::string(hex) + ";;;" + sid + ")";
}

std::string Sddl(const std::string& userSid, unsigned long userMask) {
  // The SID is pasted into the SDDL as text, so anything else could change the list's meaning.
  if (!IsSidText(userSid)) return {};
  return "D:P" + Allow(kAllAccess, kSystemSid) + Allow(userMask, userSid) + Allow(userMask, kOwnerRightsSid);
}

}  // namespace

std::string AgentProcessSddl(const std::string& userSid) {
  return Sddl(userSid, kSynchronize | kProcessQueryLimited);
}

std::string AgentThreadSddl(const std::string& userSid) { return Sddl(userSid, kSynchronize | kThreadQueryLimited); }

}  // namespace platform::win32
