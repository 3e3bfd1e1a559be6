/*
 * Finds the user whose graphical session is active on a seat and fills in the account data.
 * LookUpConsoleUser asks sd-login for the session, then for its state, class, type and uid, and
 * then reads the account databases. Each refusal goes through Nobody, which adds the reason to the
 * description gathered so far and leaves the user null. QueryActiveConsoleUser is the same lookup
 * without the description.
 */
#include "platform/posix/console/console_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/linux_seat_facts.h"
#include "platform/posix/console/sd_login.h"
#include "texts/service_texts.h"

namespace platform::posix {
namespace {

// sd-login hands out strings the caller frees.
std::string Take(char* text) {
  // Owned before the copy is made, so the text is freed even if building the string throws. A null
  // pointer gives an empty string.
  std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
  return owned ? std::string(owned.get()) : std::string();
}

bool SessionString(int (*get)(const char*, char**), const std::string& session,
                   std::string& out) {
  char* text = nullptr;
  // On failure `out` keeps its old value.
  if (get(session.c_str(), &text) < 0) return false;
  out = Take(text);
  return true;
}

bool IsGraphicalUserSession(const ConsoleUser& user, const std::string& state) {
  return user.sessionClass == "user" && state == "active" &&
         (user.sessionType == "x11" || user.sessionType == "wayland");
}

using platform::LinuxNobodyReason;

// Why a session that logind describes is not one whose user counts.
LinuxNobodyReason WhyNotGraphical(const ConsoleUser& user, const std::string& state) {
  // The greeter test must come first: a greeter's class is not "user" either, so the next line
  // would otherwise report it as NotAUsersSession.
  if (user.sessionClass == "greeter") return LinuxNobodyReason::LoginScreen;
  if (user.sessionClass != "user") return LinuxNobodyReason::NotAUsersSession;
  if (state != "active") return LinuxNobodyReason::SessionNotActive;
  if (user.sessionType == "tty") return LinuxNobodyReason::TextConsole;
  return LinuxNobodyReason::NotGraphical;
}

// What logind told of the seat, for the words of why nobody counts.
platform::LinuxSeatFacts SeatFacts(const char* seat, const ConsoleUser& user, const std::string& state) {
  return {seat, user.sessionId, user.sessionClass, user.sessionType, state, static_cast<std::uint32_t>(user.uid)};
}

ConsoleLookup Nobody(ConsoleLookup& found, LinuxNobodyReason why, const platform::LinuxSeatFacts& seat) {
  found.description.whyNobody = texts::WhyNobodyCounts(why, seat);
  // This empties the caller's `found`, so callers return the result at once.
  return std::move(found);
}

std::vector<gid_t> GroupsOf(const std::string& name, gid_t gid) {
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // When the array is too small, getgrouplist puts the needed number in count. With 80 groups the
  // first call fails and sets 80, the array grows to 96, the second call fits, and the resize
  // below trims it to 80.
  while (::getgrouplist(name.c_str(), gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count) + 16);
    count = static_cast<int>(groups.size());
  }
  groups.resize(static_cast<std::size_t>(count));
  return groups;
}

}  // namespace

bool ReadAccount(ConsoleUser& user) {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // The strings in `entry` point into `buffer`, so they are copied into `user` before it goes. An
  // unknown uid is not ERANGE: it ends the loop with `found` still null.
  while (::getpwuid_r(user.uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (!found) return false;
  user.gid = entry.pw_gid;
  user.userName = entry.pw_name;
  user.home = entry.pw_dir;
  user.shell = entry.pw_shell;
  user.groups = GroupsOf(user.userName, user.gid);
  return true;
}

std::unique_ptr<ConsoleUser> QueryActiveConsoleUser(const char* seat) {
  return LookUpConsoleUser(seat).user;
}

ConsoleLookup LookUpConsoleUser(const char* seat) {
  ConsoleLookup found;
  ConsoleDescription& seen = found.description;
  SdLogin login;
  if (!login.Loaded()) {
    seen.unreadable = true;
    return Nobody(found, LinuxNobodyReason::LogindUnreachable, {});
  }
  auto user = std::make_unique<ConsoleUser>();
  char* session = nullptr;
  if (login.seatGetActive(seat, &session, nullptr) < 0) {
    // Nothing but the seat is known yet; the uid in these facts is just the default 0.
    return Nobody(found, LinuxNobodyReason::NoActiveSession, SeatFacts(seat, *user, {}));
  }
  user->sessionId = seen.session = Take(session);
  std::string state;
  // The chain stops at the first call that fails, so the facts passed on hold only what was read
  // before it.
  if (!SessionString(login.sessionGetState, user->sessionId, state) ||
      !SessionString(login.sessionGetClass, user->sessionId, user->sessionClass) ||
      !SessionString(login.sessionGetType, user->sessionId, user->sessionType) ||
      login.sessionGetUid(user->sessionId.c_str(), &user->uid) < 0) {
    seen.unreadable = true;
    return Nobody(found, LinuxNobodyReason::SessionUndescribed, SeatFacts(seat, *user, state));
  }
  seen.sessionClass = user->sessionClass;
  seen.sessionType = user->sessionType;
  if (login.sessionIsActive(user->sessionId.c_str()) <= 0) {
    return Nobody(found, LinuxNobodyReason::SessionNotActive, SeatFacts(seat, *user, state));
  }
  // Read before the graphical test so that the description can name the user of a text console
  // too. A failure is not reported until the session has passed that test.
  if (ReadAccount(*user)) seen.user = user->userName;
  if (!IsGraphicalUserSession(*user, state)) {
    return Nobody(found, WhyNotGraphical(*user, state), SeatFacts(seat, *user, state));
  }
  if (seen.user.empty()) return Nobody(found, LinuxNobodyReason::UnknownAccount, SeatFacts(seat, *user, state));
  user->seat = seat;
  // The result is ignored on purpose: without a display the field stays empty, and
  // LaunchEnvironment falls back to :0 for x11.
  SessionString(login.sessionGetDisplay, user->sessionId, user->display);
  seen.counts = true;
  found.user = std::move(user);
  return found;
}

}  // namespace platform::posix
