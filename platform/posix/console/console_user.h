// The token of the Linux console session: who sits at seat0 and what logind
// says about the session, with the account data a launch needs, all read
// before any fork.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/console_session.h"

namespace platform::posix {

// The seat whose active session is the console.
constexpr char kConsoleSeat[] = "seat0";

struct ConsoleUser final : platform::ConsoleUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // every group of the account, gid included
  std::string userName;
  std::string home;
  std::string shell;
  std::string sessionId;
  std::string sessionType;   // "x11" or "wayland"
  std::string sessionClass;  // "user"
  std::string seat;
  std::string display;       // logind's DISPLAY, often empty for wayland
};

// Fills the account part (name, home, shell, gid, groups) of `user` from the
// account databases for `user.uid`; false when the account is unknown.
bool ReadAccount(ConsoleUser& user);

// The active session of `seat`, as libsystemd's sd-login reports it, if it
// is a graphical (x11 or wayland) user session in the active state whose
// account is known; nullptr otherwise, including when logind or libsystemd
// is not there.
std::unique_ptr<ConsoleUser> QueryActiveConsoleUser(const char* seat);

// The same decision with what was seen on the way: `user` is what
// QueryActiveConsoleUser returns, `description` says who it is or, when
// nobody counts, why not.
struct ConsoleLookup {
  std::unique_ptr<ConsoleUser> user;
  ConsoleDescription description;
};
ConsoleLookup LookUpConsoleUser(const char* seat);

}  // namespace platform::posix
