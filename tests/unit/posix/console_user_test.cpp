// Who counts as the console user, read by libsystemd's sd-login from a
// logind fixture mounted over /run/systemd in a private mount namespace.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/posix/console/console_user.h"
#include "platform/posix/console/console_user_cache.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::QueryActiveConsoleUser;

struct SessionCase {
  const char* name;
  const char* seatFile;     // nullptr: logind has no seat0
  std::string sessionFile;  // of session "c1"
  bool isUser;              // a token is expected
  const char* whyNobody;    // what the operator's description says
};

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Runs `body` in a child with a private, empty logind state folder; returns
// the child's exit status (3 when the fixture could not be made).
int InLogindFixture(int (*body)(const void*), const void* argument) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("vessik-logind", "/run/systemd", "tmpfs", 0, "mode=0755") != 0) {
      ::_exit(3);
    }
    ::mkdir("/run/systemd/seats", 0755);
    ::mkdir("/run/systemd/sessions", 0755);
    ::_exit(body(argument));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int QuerySeat(const void* argument) {
  const auto& c = *static_cast<const SessionCase*>(argument);
  if (c.seatFile) WriteFile("/run/systemd/seats/seat0", c.seatFile);
  WriteFile("/run/systemd/sessions/c1", c.sessionFile);
  auto user = QueryActiveConsoleUser("seat0");
  if (!user) return 1;
  const passwd* nobody = ::getpwnam("nobody");
  bool right = nobody && user->uid == nobody->pw_uid && user->userName == "nobody" &&
               user->sessionId == "c1" && user->seat == "seat0";
  return right ? 0 : 2;
}

// 0 when a token of nobody came back, 1 when none came back.
int QueryInFixture(const SessionCase& c) { return InLogindFixture(&QuerySeat, &c); }

// 0 when the description agrees with the decision and gives the case's reason.
int DescribeSeat(const void* argument) {
  const auto& c = *static_cast<const SessionCase*>(argument);
  if (c.seatFile) WriteFile("/run/systemd/seats/seat0", c.seatFile);
  WriteFile("/run/systemd/sessions/c1", c.sessionFile);
  const platform::posix::ConsoleLookup found = platform::posix::LookUpConsoleUser("seat0");
  const platform::ConsoleDescription& seen = found.description;
  if (seen.counts != (found.user != nullptr) || seen.whyNobody != c.whyNobody) {
    std::fprintf(stderr, "counts %d, why \"%s\"\n", seen.counts, seen.whyNobody.c_str());
    return 1;
  }
  const bool described = !seen.counts || (seen.user == "nobody" && seen.session == "c1" && seen.sessionClass == "user");
  return described ? 0 : 2;
}

class ConsoleUserTest : public testing::TestWithParam<SessionCase> {};

TEST_P(ConsoleUserTest, TellsWhetherAUserSitsAtTheConsole) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "the logind fixture needs root (a mount namespace)";
  EXPECT_EQ(QueryInFixture(GetParam()), GetParam().isUser ? 0 : 1);
}

TEST_P(ConsoleUserTest, SaysWhoOrWhyNobodyCounts) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "the logind fixture needs root (a mount namespace)";
  EXPECT_EQ(InLogindFixture(&DescribeSeat, &GetParam()), 0);
}

constexpr const char* kSeat = "IS_SEAT0=1\nACTIVE=c1\nACTIVE_UID=65534\nSESSIONS=c1\n";

std::string Session(const char* extra) {
  return std::string("UID=65534\nUSER=nobody\nSEAT=seat0\nREMOTE=0\n") + extra;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleUserTest,
    testing::Values(
        SessionCase{"X11User", kSeat, Session("ACTIVE=1\nSTATE=active\nTYPE=x11\nCLASS=user\n"), true, ""},
        SessionCase{"WaylandUser", kSeat,
                    Session("ACTIVE=1\nSTATE=active\nTYPE=wayland\nCLASS=user\n"), true, ""},
        SessionCase{"LoginScreen", kSeat,
                    Session("ACTIVE=1\nSTATE=active\nTYPE=x11\nCLASS=greeter\n"), false,
                    "session c1 is a login screen (class greeter)"},
        SessionCase{"TextConsole", kSeat, Session("ACTIVE=1\nSTATE=active\nTYPE=tty\nCLASS=user\n"),
                    false, "session c1 is a text console (type tty)"},
        SessionCase{"SwitchedAway", kSeat,
                    Session("ACTIVE=0\nSTATE=online\nTYPE=x11\nCLASS=user\n"), false, "session c1 is online, not active"},
        SessionCase{"Closing", kSeat, Session("ACTIVE=1\nSTATE=closing\nTYPE=x11\nCLASS=user\n"),
                    false, "session c1 is closing, not active"},
        SessionCase{"NobodyAtTheSeat", "IS_SEAT0=1\n",
                    Session("ACTIVE=1\nSTATE=active\nTYPE=x11\nCLASS=user\n"), false,
                    "seat0 has no active session"},
        SessionCase{"NoLogind", nullptr, Session("ACTIVE=1\nSTATE=active\nTYPE=x11\nCLASS=user\n"),
                    false, "seat0 has no active session"}),
    [](const testing::TestParamInfo<SessionCase>& c) { return std::string(c.param.name); });

}  // namespace

namespace {

constexpr const char* kUserSession =
    "UID=65534\nUSER=nobody\nSEAT=seat0\nACTIVE=1\nSTATE=active\nTYPE=x11\nCLASS=user\n";
constexpr const char* kLoginScreen =
    "UID=65534\nUSER=nobody\nSEAT=seat0\nACTIVE=1\nSTATE=active\nTYPE=x11\nCLASS=greeter\n";

// logind replaces its files whole; this is how the fixture changes them too.
void Replace(const std::string& path, const char* text) {
  WriteFile(path + ".new", text);
  std::rename((path + ".new").c_str(), path.c_str());
}

// Makes the state folders look as if logind had been quiet for a while.
void AgeFolders() {
  timespec old[2];
  ::clock_gettime(CLOCK_REALTIME, &old[0]);
  old[0].tv_sec -= 10;
  old[1] = old[0];
  ::utimensat(AT_FDCWD, "/run/systemd/seats", old, 0);
  ::utimensat(AT_FDCWD, "/run/systemd/sessions", old, 0);
}

// Three answers as bits (first, second, third; 1 = a user): first with the
// user at the console, then after the session file changed in place (the
// folders do not move), then after logind-style replacement.
int ThreeAnswers(const void* maxAge) {
  platform::posix::ConsoleUserCache cache("/run/systemd",
                                          *static_cast<const std::chrono::seconds*>(maxAge));
  WriteFile("/run/systemd/seats/seat0", kSeat);
  WriteFile("/run/systemd/sessions/c1", kUserSession);
  AgeFolders();
  int first = cache.Query() != nullptr;
  WriteFile("/run/systemd/sessions/c1", kLoginScreen);
  int second = cache.Query() != nullptr;
  Replace("/run/systemd/sessions/c1", kLoginScreen);
  int third = cache.Query() != nullptr;
  return first << 2 | second << 1 | third;
}

TEST(ConsoleUserCacheTest, AsksAgainWhenLogindReplacesItsState) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "the logind fixture needs root (a mount namespace)";
  std::chrono::seconds maxAge(60);
  EXPECT_EQ(InLogindFixture(&ThreeAnswers, &maxAge), 0b110);
}

TEST(ConsoleUserCacheTest, NoAnswerOutlivesItsMaximumAge) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "the logind fixture needs root (a mount namespace)";
  std::chrono::seconds maxAge(0);
  EXPECT_EQ(InLogindFixture(&ThreeAnswers, &maxAge), 0b100);
}

}  // namespace
