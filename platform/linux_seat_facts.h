// Why nobody on a Linux seat is a console user whose programs are kept
// running, and what logind said of the seat. The console binding finds
// these; the words for them are in texts/.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The comments name the facts of LinuxSeatFacts each reason is shown with.
enum class LinuxNobodyReason {
  LogindUnreachable,   // libsystemd is not there
  NoActiveSession,     // seat
  SessionUndescribed,  // session
  SessionNotActive,    // session, state
  LoginScreen,         // session
  NotAUsersSession,    // session, sessionClass
  TextConsole,         // session
  NotGraphical,        // session, sessionType
  UnknownAccount,      // uid
};

struct LinuxSeatFacts {
  std::string seat;
  std::string session;
  std::string sessionClass;
  std::string sessionType;
  std::string state;
  std::uint32_t uid = 0;
};

}  // namespace platform
