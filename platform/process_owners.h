// Whose a running process is: its user and its session, for an operator who
// wants to know which process made a program count as running. Implemented
// once per OS; the service itself never asks.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct ProcessOwner {
  // The account's name (Windows: "DOMAIN\name"; Linux: the real user's
  // name, or its number when the account is unknown); empty when the
  // process cannot be asked.
  std::string user;
  // Windows: the session number; Linux: the login session the kernel keeps
  // for audit (logind's session id), empty when the process has none.
  std::string session;
};

class ProcessOwners {
 public:
  virtual ~ProcessOwners() = default;
  // Never fails: what cannot be read stays empty.
  virtual ProcessOwner Of(std::uint32_t pid) = 0;
};

}  // namespace platform
