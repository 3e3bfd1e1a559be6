// What a Linux launch is followed by: its scope's cgroup while it holds a
// process, or the session its first process leads; and the scope names a
// restarted service looks for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fakes/fake_event_log.h"
#include "platform/posix/launch_scopes.h"
#include "platform/posix/launched_program.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::LaunchScopes;
using platform::posix::ScopeUnitName;
using posix_test::TempDir;

TEST(ScopeNamesTest, EntryNamesAreEscapedAsUnitNamesRequire) {
  EXPECT_EQ(ScopeUnitName("Panel", 42), "vessik-Panel-42.scope");
  EXPECT_EQ(ScopeUnitName("My Panel-2/x", 7), "vessik-My\\x20Panel\\x2d2\\x2fx-7.scope");
  EXPECT_EQ(ScopeUnitName(".hidden", 1), "vessik-\\x2ehidden-1.scope");
  const std::string longName(300, 'p');
  const std::string unit = ScopeUnitName(longName, 99999);
  EXPECT_LE(unit.size(), 255u);
  EXPECT_NE(unit, ScopeUnitName(longName + "q", 99999));
}

// A cgroup tree laid out as systemd lays it out, in a folder of the test's.
struct CgroupFixture {
  TempDir root;
  CgroupFixture() {
    root.Write("cgroup.controllers", "cpu memory pids\n");
    ::mkdir(root.File("user.slice").c_str(), 0755);
    ::mkdir(root.File("user.slice/user-1000.slice").c_str(), 0755);
  }
  std::string Scope(const std::string& unit, const std::string& events) {
    const std::string folder = "user.slice/user-1000.slice/" + unit;
    ::mkdir(root.File(folder).c_str(), 0755);
    root.Write(folder + "/cgroup.events", events);
    return root.File(folder);
  }
};

TEST(LaunchScopesTest, ARestartedServiceFindsOnlyItsEntrysPopulatedScope) {
  CgroupFixture cgroups;
  cgroups.Scope("vessik-Panel-10.scope", "populated 0\nfrozen 0\n");
  const std::string live = cgroups.Scope("vessik-Panel-12.scope", "populated 1\nfrozen 0\n");
  cgroups.Scope("vessik-Panel\\x2dOld-13.scope", "populated 1\nfrozen 0\n");
  cgroups.Scope("vessik-Clock-14.scope", "populated 1\nfrozen 0\n");
  fakes::FakeEventLog log;
  LaunchScopes scopes(log, "vessik", cgroups.root.Path());
  EXPECT_EQ(scopes.FindPopulated("Panel"), live);
  EXPECT_EQ(scopes.FindPopulated("Mail"), "");
  platform::posix::ScopeProgram program(live);
  EXPECT_TRUE(program.Running());
  cgroups.root.Write("user.slice/user-1000.slice/vessik-Panel-12.scope/cgroup.events", "populated 0\n");
  EXPECT_FALSE(program.Running());
  EXPECT_FALSE(platform::posix::ScopeProgram(cgroups.root.File("gone")).Running());
}

pid_t ForkLeaderWithChild(int seconds) {
  const pid_t leader = ::fork();
  if (leader == 0) {
    ::setsid();
    if (::fork() == 0) {
      ::execl("/bin/sleep", "sleep", std::to_string(seconds).c_str(), nullptr);
      ::_exit(127);
    }
    ::_exit(0);
  }
  return leader;
}

// A launcher that starts the real program and exits is still running while
// that program runs in its session.
TEST(SessionProgramTest, RunsWhileTheSessionHasALiveProcess) {
  const pid_t leader = ForkLeaderWithChild(1);
  platform::posix::ScopedFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, leader, 0)));
  ASSERT_TRUE(pidfd);
  platform::posix::SessionProgram program(std::move(pidfd), leader);
  ::waitpid(leader, nullptr, 0);
  EXPECT_TRUE(program.Running());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (program.Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(program.Running());
}

}  // namespace
