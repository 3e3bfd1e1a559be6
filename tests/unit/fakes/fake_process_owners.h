// Owners of processes as the test sets them; others are unknown.
#pragma once

#include <cstdint>
#include <map>

#include "platform/process_owners.h"

namespace fakes {

class FakeProcessOwners : public platform::ProcessOwners {
 public:
  std::map<std::uint32_t, platform::ProcessOwner> owners;
  platform::ProcessOwner Of(std::uint32_t pid) override {
    const auto found = owners.find(pid);
    return found == owners.end() ? platform::ProcessOwner{} : found->second;
  }
};

}  // namespace fakes
