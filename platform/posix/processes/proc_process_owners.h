// Whose a process is, read from /proc: the real user from status and the
// audit session id that logind gives a login's processes.
#pragma once

#include <string>

#include "platform/process_owners.h"

namespace platform::posix {

class ProcProcessOwners final : public ProcessOwners {
 public:
  explicit ProcProcessOwners(std::string procRoot = "/proc") : procRoot_(std::move(procRoot)) {}
  // A process that has gone, or a session id the kernel shows as unset,
  // leaves the field empty.
  ProcessOwner Of(std::uint32_t pid) override;

 private:
  std::string procRoot_;
};

// The real user id on the "Uid:" line of a /proc/<pid>/status text; -1 when
// there is none.
long RealUidFromStatus(const std::string& status);

}  // namespace platform::posix
