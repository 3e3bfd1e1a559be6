// Creating a process as a user, as the launches and the agent both are:
// CreateProcessAsUserA with the user's token on a desktop the caller names
// and with the user's own environment block, suspended, so that the
// caller puts it into its job before it runs.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/base/handles.h"

namespace platform::win32 {

// The interactive desktop of the console session.
inline constexpr char kInteractiveDesktop[] = "winsta0\\default";

struct SuspendedProcess {
  KernelHandle process;  // invalid when no process was created
  KernelHandle thread;   // its first thread, not yet resumed
  DWORD pid = 0;
  DWORD error = 0;  // why no process was created
  // Why the user's environment could not be built (the process then
  // inherits the caller's); 0 when it was.
  DWORD environmentError = 0;
};

// `application`, `directory`: nullptr when the command line and the
// caller's own folder say them. `processSecurity`, `threadSecurity`: the
// new process's and thread's security descriptors; nullptr gives them the
// token's default.
SuspendedProcess CreateSuspendedAsUser(HANDLE token, const char* application, const std::string& commandLine,
                                       const char* directory, const std::string& desktop,
                                       SECURITY_DESCRIPTOR* processSecurity = nullptr,
                                       SECURITY_DESCRIPTOR* threadSecurity = nullptr);

}  // namespace platform::win32
