// What the service publishes about itself beside its entries.
#pragma once

#include <cstdint>
#include <string>

namespace supervision {

struct ServiceFacts {
  bool running = true;            // false once the service has stopped
  std::uint32_t pid = 0;          // the service's own process
  std::int64_t startedAt = 0;     // seconds since 1970 (UTC)
  // The heartbeat: when the service last ended a tick (a check, or a step of
  // the start delay); 0 before the first.
  std::int64_t lastCheckAt = 0;
  std::string version;            // the service's build, "1.0.0"
  std::string configurationPath;
  bool configurationTrusted = true;
  std::string configurationProblem;  // why it was refused; empty when trusted
  bool consoleUserKnown = false;     // a launch or the first check has asked
  bool consoleUserPresent = false;
  std::string consoleUser;           // the user's name, where known
};

}  // namespace supervision
