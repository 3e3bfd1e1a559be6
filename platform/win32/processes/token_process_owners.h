// Whose a process is on Windows: its session (ProcessIdToSessionId) and the
// user of its token.
#pragma once

#include "platform/process_owners.h"

namespace platform::win32 {

class WinProcessOwners final : public ProcessOwners {
 public:
  // A process that cannot be opened (another user's, without the rights)
  // keeps its session but no user.
  ProcessOwner Of(std::uint32_t pid) override;
};

}  // namespace platform::win32
