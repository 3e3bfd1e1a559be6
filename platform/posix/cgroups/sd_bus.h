// The parts of libsystemd a launch uses: the system bus (to put the new
// process into a scope unit of its own) and a journal stream (for its
// output). Loaded for one launch and unloaded after it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/posix/base/sd_library.h"

namespace platform::posix {

class SdBus {
 public:
  SdBus();
  ~SdBus();
  SdBus(const SdBus&) = delete;
  SdBus& operator=(const SdBus&) = delete;

  // Starts the transient scope `unit` in `slice` with `pid` as its only
  // process, waiting at most a few seconds for systemd's answer. Empty on
  // success, else what failed (no library, no system bus, systemd's error).
  std::string StartScope(const std::string& unit, const std::string& slice,
                         const std::string& description, pid_t pid);

  // A descriptor whose lines reach the journal under `identifier` at
  // information level, or -1 when the journal cannot be reached.
  int OpenJournalStream(const std::string& identifier);

 private:
  struct Api;
  struct Connection;
  std::string ConnectSystemBus();

  SdLibrary library_;
  std::unique_ptr<Api> api_;
  std::unique_ptr<Connection> bus_;
};

}  // namespace platform::posix
