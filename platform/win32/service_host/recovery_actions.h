// The service control manager's recovery actions: what it does when the
// service's process ends without the service having reported itself stopped
// (a crash, a kill). Without them a crashed service stays down, and the
// console unwatched, until the next boot.
#pragma once

#include <cstdint>

#include <windows.h>

namespace platform::win32 {

// Has the manager start `service` again `delaySeconds` after each failure:
// the first, the second and every later one, the count of failures going
// back to zero after a day without one. `service` must be open with
// SERVICE_CHANGE_CONFIG and SERVICE_START (a restart action needs both).
// Returns ERROR_SUCCESS or the manager's error code.
DWORD SetRestartAfterFailure(SC_HANDLE service, std::uint32_t delaySeconds);

}  // namespace platform::win32
