// A launch never waits on what the console user controls: once the new
// process is the user's, its report is awaited for about a second.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "platform/posix/launch/detached_launch.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::DetachedLaunch;
using platform::posix::LaunchDetached;

DetachedLaunch SleepAsTheLaunchUser() {
  DetachedLaunch launch;
  launch.argv = {"sleep", "30"};
  launch.program = "/bin/sleep";
  launch.environment = {"PATH=/usr/bin:/bin"};
  launch.uid = posix_test::LaunchUid();
  launch.gid = static_cast<gid_t>(launch.uid);
  launch.groups = {launch.gid};
  return launch;
}

// The process is stopped before it may go on (as its user could stop it
// before the exec): the launch counts it as created after the bound and
// returns, instead of waiting for it.
TEST(DetachedLaunchTest, AProcessStoppedBeforeItsExecDoesNotHoldTheLaunch) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "needs root to launch as another user";
  pid_t stopped = -1;
  const auto start = std::chrono::steady_clock::now();
  const platform::posix::LaunchResult result =
      LaunchDetached(SleepAsTheLaunchUser(), [&](pid_t pid) {
        stopped = pid;
        ::kill(pid, SIGSTOP);
        return platform::posix::Following::ByCgroup;
      });
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_GT(stopped, 0);
  ::kill(stopped, SIGKILL);
  ::waitpid(stopped, nullptr, 0);  // the program is the caller's child
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.pid, stopped);
  EXPECT_LT(waited, std::chrono::seconds(5));
}

// The new process waits, still root and so out of the user's reach, until
// the service has done what must come first (putting it into its scope);
// only then does it become the user and run the program.
TEST(DetachedLaunchTest, TheProgramWaitsForTheGoAheadAndRunsAfterIt) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "needs root to launch as another user";
  bool seenWaiting = false;
  const platform::posix::LaunchResult result =
      LaunchDetached(SleepAsTheLaunchUser(), [&](pid_t pid) {
        const std::string status = posix_test::ReadFile("/proc/" + std::to_string(pid) + "/status");
        seenWaiting = status.find("Uid:\t0\t") != std::string::npos;
        return platform::posix::Following::ByCgroup;
      });
  EXPECT_EQ(result.error, 0);
  EXPECT_TRUE(seenWaiting) << "still root while waiting";
  EXPECT_TRUE(posix_test::WaitForExe(result.pid, "/usr/bin/sleep"));
  ::kill(result.pid, SIGKILL);
  ::waitpid(result.pid, nullptr, 0);
}

// The one descriptor handed over is the program's descriptor 3, and no
// other descriptor of the service reaches it: the shell lists its own.
TEST(DetachedLaunchTest, TheInheritedDescriptorIsThreeAndNothingElseOfTheServiceIsOpen) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  DetachedLaunch launch = SleepAsTheLaunchUser();
  launch.argv = {"sh", "-c", "exec 1>&3; ls /proc/$$/fd"};
  launch.program = "/bin/sh";
  launch.inheritedFd = ends[1];
  const platform::posix::LaunchResult result =
      LaunchDetached(launch, [](pid_t) { return platform::posix::Following::ByCgroup; });
  ::close(ends[1]);
  ASSERT_EQ(result.error, 0);
  std::string listed;
  char buffer[256];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) listed.append(buffer, static_cast<std::size_t>(got));
  ::close(ends[0]);
  ::waitpid(result.pid, nullptr, 0);
  EXPECT_EQ(listed, "0\n1\n2\n3\n");
}

}  // namespace
