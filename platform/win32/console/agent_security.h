// The security descriptors VessikAgent.exe's process and first thread are
// created with, as SDDL. The agent runs as the console user, who would
// otherwise own both objects and hold full access to them (by the token's
// default access list), so could attach a debugger, write its memory or
// start threads in it and make it answer anything. Here the user may only
// wait on them and ask their limited information; the OWNER RIGHTS entry
// takes the place of the owner's implicit READ_CONTROL and WRITE_DAC, so
// owning them gives no way to widen that; SYSTEM (the service) has full
// control. A user with the debug privilege (an administrator) passes any
// access list: that the system does not prevent. Free of Windows headers,
// so the native tests table it.
#pragma once

#include <string>

namespace platform::win32 {

// The access masks the descriptors grant (winnt.h's values).
inline constexpr unsigned long kSynchronize = 0x00100000;
inline constexpr unsigned long kProcessQueryLimited = 0x1000;
inline constexpr unsigned long kThreadQueryLimited = 0x0800;
inline constexpr unsigned long kAllAccess = 0x001FFFFF;  // PROCESS_ALL_ACCESS, THREAD_ALL_ACCESS

// SIDs written as SID strings, so that every SDDL reader knows them.
inline constexpr char kSystemSid[] = "S-1-5-18";
inline constexpr char kOwnerRightsSid[] = "S-1-3-4";

// A protected DACL: SYSTEM full control, `userSid` and OWNER RIGHTS only
// SYNCHRONIZE and query limited information. Empty when `userSid` is no
// SID string (the agent is then not started).
std::string AgentProcessSddl(const std::string& userSid);
std::string AgentThreadSddl(const std::string& userSid);

}  // namespace platform::win32
