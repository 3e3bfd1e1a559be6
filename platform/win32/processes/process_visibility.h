// Whether this process may look into every user's processes: their image
// paths and owners are open to administrators and the local system account
// only.
#pragma once

namespace platform::win32 {

// True when this process's token counts as a member of Administrators:
// an elevated administrator or the local system account. A filtered token
// (an administrator without elevation) holds the group for denial only and
// does not count.
bool SeesEveryProcess();

}  // namespace platform::win32
