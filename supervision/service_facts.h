// What the service publishes about itself beside its entries.
#pragma once

#include <cstdint>
#include <string>

namespace supervision {

struct ServiceFacts {
  bool running = true;            // false once the service has stopped
  std::uint32_t pid = 0;          // the service's own process
  std::int64_t startedAt = 0;     // seconds since 1970 (UTC)
  std::string configurationPath;
  bool configurationTrusted = true;
  std::string configurationProblem;  // why it was refused; empty when trusted
  bool consoleUserKnown = false;     // a launch or the first check has asked
  bool consoleUserPresent = false;
  std::string consoleUser;           // the user's name, where known
};

}  // namespace supervision
