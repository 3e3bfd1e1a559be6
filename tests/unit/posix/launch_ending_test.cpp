// A launch ended at the service's word (EndAll): everything it started goes,
// a helper, a daemon in a session of its own and a program that forks as
// fast as it can included, and nothing else does, not even a process of the
// same user; the launch then ends within a look or two, as killed, with
// nothing left behind. In a cgroup of its own and under a keeper, followed
// and found again after a restart, while its first process runs and after it
// handed over. Real processes as the launch user throughout.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/cgroups/cgroup_files.h"
#include "platform/posix/follow/cgroup_program.h"
#include "platform/posix/follow/child_reaper.h"
#include "platform/posix/follow/keeper_process.h"
#include "platform/posix/follow/keeper_program.h"
#include "platform/posix/follow/launch_ending.h"
#include "platform/posix/launch/detached_launch.h"
#include "platform/posix/launch/launch_keeper.h"
#include "posix/posix_test_support.h"

namespace {

using platform::LaunchEnd;
using platform::posix::LaunchRecord;
using platform::posix::MarkOf;
using posix_test::TempDir;
using posix_test::TestCgroup;

enum class Mode { Cgroup, Keeper };
enum class First { Runs, HandsOver };

// The launched program: it starts a helper, a daemon in a session of its
// own and a loop that forks without a pause, tells their pids, then runs on
// or exits 0 (and so hands over).
constexpr char kProgram[] = R"(out="$1"
/bin/sleep 600 &
echo $! > "$out/helper"
/usr/bin/setsid /bin/sleep 600 &
echo $! > "$out/daemon"
( while :; do /bin/true; done ) &
echo $! > "$out/forker"
echo $$ > "$out/first.tmp"
mv "$out/first.tmp" "$out/first"
[ "$2" = hands-over ] && exit 0
exec /bin/sleep 600
)";

// A folder the launched user may write its pids to.
struct Outbox : TempDir {
  Outbox() { ::chmod(Path().c_str(), 0777); }
  pid_t Pid(const std::string& name) const { return std::stoi(posix_test::ReadFile(File(name))); }
};

// The launch as the service starts and follows it, and its processes.
struct Launch {
  std::unique_ptr<platform::StartedProgram> followed;
  pid_t keeper = 0;  // under a keeper
  pid_t first = 0;
  std::vector<pid_t> started;  // the first process and what it started
};

Launch Start(Mode mode, First first, const TestCgroup& cgroup, const Outbox& out,
             const std::shared_ptr<platform::posix::ChildReaper>& reaper) {
  platform::posix::DetachedLaunch launch;
  const std::string script = out.Write("program", kProgram, 0755);
  launch.argv = {"sh", script, out.Path(), first == First::HandsOver ? "hands-over" : "runs"};
  launch.program = "/bin/sh";
  launch.environment = {"PATH=/usr/bin:/bin"};
  launch.uid = posix_test::LaunchUid();
  const passwd* account = ::getpwuid(launch.uid);
  launch.gid = account ? account->pw_gid : static_cast<gid_t>(launch.uid);
  launch.groups = {launch.gid};
  launch.keeperTitle = platform::posix::KeeperTitle("Ending");
  platform::posix::LaunchResult result = LaunchDetached(launch, [&](pid_t pid) {
    if (mode == Mode::Keeper) return platform::posix::Following::ByKeeper;
    EXPECT_TRUE(cgroup.Place(pid));
    return platform::posix::Following::ByCgroup;
  });
  EXPECT_EQ(result.error, 0);
  auto child = std::make_unique<platform::posix::OwnChild>(std::move(result.pidfd), result.pid, reaper);
  Launch started;
  if (mode == Mode::Cgroup) {
    started.followed = std::make_unique<platform::posix::CgroupProgram>(cgroup.UnifiedRoot(), cgroup.Path(),
                                                                         std::move(child), false);
  } else {
    started.keeper = result.pid;
    started.followed = std::make_unique<platform::posix::KeeperProgram>(
        std::make_unique<platform::posix::KeeperProcess>(std::move(child), std::move(result.keeperReports),
                                                         result.firstPid));
  }
  if (!posix_test::WaitForFile(out.File("first"))) return started;
  started.first = out.Pid("first");
  started.started = {started.first, out.Pid("helper"), out.Pid("daemon"), out.Pid("forker")};
  return started;
}

// What a restarted service finds again from the launch's record.
std::unique_ptr<platform::StartedProgram> FoundAgain(Mode mode, First first, const TestCgroup& cgroup,
                                                     const Launch& launch) {
  LaunchRecord record;
  record.first = MarkOf("/proc", launch.first);
  record.handedOver = first == First::HandsOver;
  if (mode == Mode::Keeper) {
    record.mode = LaunchRecord::Mode::Keeper;
    record.keeper = MarkOf("/proc", launch.keeper);
    return std::make_unique<platform::posix::KeeperProgram>(record);
  }
  record.mode = LaunchRecord::Mode::Cgroup;
  record.cgroup = cgroup.Path();
  record.cgroupId = platform::posix::CgroupFolderId(cgroup.Folder());
  return std::make_unique<platform::posix::CgroupProgram>(cgroup.UnifiedRoot(), record);
}

// Looks at the launch as the service's checks do, a while apart, until it
// has ended; how many looks that took, or 0 when it still runs after many.
int LooksUntilEnded(platform::StartedProgram& program) {
  for (int look = 1; look <= 40; ++look) {
    if (!program.Running()) return look;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return 0;
}

// Kills what a failed test may have left, each process only while it is
// the one that was marked.
struct Leftovers {
  std::vector<platform::posix::ProcessMark> marks;
  explicit Leftovers(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) marks.push_back(MarkOf("/proc", pid));
  }
  ~Leftovers() {
    for (const auto& mark : marks) {
      if (platform::posix::RunsAsMarked("/proc", mark)) ::kill(mark.pid, SIGKILL);
    }
  }
};

struct EndingCase {
  const char* name;
  Mode mode;
  First first;
  bool foundAgain;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class LaunchEndingTest : public testing::TestWithParam<EndingCase> {};

TEST_P(LaunchEndingTest, EndsEveryProcessOfTheLaunchAndNothingElse) {
  const EndingCase& c = GetParam();
  if (!posix_test::IsRoot()) GTEST_SKIP() << "needs root to launch as another user";
  TestCgroup cgroup;
  if (c.mode == Mode::Cgroup && !cgroup.Usable()) GTEST_SKIP() << "needs a unified cgroup hierarchy to write";
  const Outbox out;
  const auto reaper = std::make_shared<platform::posix::ChildReaper>();
  Launch launch = Start(c.mode, c.first, cgroup, out, reaper);
  const Leftovers leftovers(launch.started);
  ASSERT_EQ(launch.started.size(), 4u);
  if (c.first == First::HandsOver) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!posix_test::Ended(launch.first) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ASSERT_TRUE(launch.followed->Running());
  std::unique_ptr<platform::StartedProgram> found;
  if (c.foundAgain) {
    found = FoundAgain(c.mode, c.first, cgroup, launch);
    ASSERT_TRUE(found->Running());
  }
  platform::StartedProgram& program = found ? *found : *launch.followed;
  const posix_test::ProcessOf sameUser(posix_test::LaunchUid());
  ASSERT_TRUE(posix_test::WaitForExe(sameUser.Pid(), "/usr/bin/sleep"));

  EXPECT_TRUE(program.EndAll());
  const int looks = LooksUntilEnded(program);
  EXPECT_GE(looks, 1);
  EXPECT_LE(looks, 3) << "a look or two after the one that found it ending";
  EXPECT_EQ(program.End().how, LaunchEnd::How::Signalled);
  EXPECT_EQ(program.End().code, static_cast<std::uint32_t>(SIGKILL));
  EXPECT_EQ(program.End().leftBehind, 0u);
  for (const pid_t pid : launch.started) EXPECT_TRUE(posix_test::Ended(pid)) << pid;
  if (c.mode == Mode::Cgroup) {
    EXPECT_TRUE(platform::posix::ProcessesBeneath(cgroup.Folder()).empty());
  } else {
    EXPECT_TRUE(posix_test::EndsWithin(*launch.followed, std::chrono::seconds(10)));
    // The keeper reports its first process's end and then exits: on a busy
    // machine the exit may come a moment after the report.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!posix_test::Ended(launch.keeper) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(posix_test::Ended(launch.keeper)) << "the keeper goes with its launch";
  }
  EXPECT_FALSE(posix_test::Ended(sameUser.Pid())) << "a process of the same user outside the launch";
  EXPECT_TRUE(program.EndAll()) << "nothing is left to end";
  EXPECT_FALSE(program.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchEndingTest,
    testing::Values(EndingCase{"CgroupFirstRuns", Mode::Cgroup, First::Runs, false},
                    EndingCase{"CgroupHandedOver", Mode::Cgroup, First::HandsOver, false},
                    EndingCase{"CgroupFoundAgain", Mode::Cgroup, First::Runs, true},
                    EndingCase{"CgroupHandedOverFoundAgain", Mode::Cgroup, First::HandsOver, true},
                    EndingCase{"KeeperFirstRuns", Mode::Keeper, First::Runs, false},
                    EndingCase{"KeeperHandedOver", Mode::Keeper, First::HandsOver, false},
                    EndingCase{"KeeperFoundAgain", Mode::Keeper, First::Runs, true},
                    EndingCase{"KeeperHandedOverFoundAgain", Mode::Keeper, First::HandsOver, true}),
    [](const testing::TestParamInfo<EndingCase>& c) { return std::string(c.param.name); });

// Where the kernel has no cgroup.kill, the processes cgroup.procs lists are
// killed in rounds: a program that forks without a pause leaves nothing
// behind; a listed process that is not in the cgroup (its pid read before
// it went, and given to another process since) is not signalled.
TEST(CgroupListEndingTest, KillsWhatTheCgroupHoldsInRoundsAndNothingElse) {
  TestCgroup cgroup;
  if (!cgroup.Usable()) GTEST_SKIP() << "needs root and a unified cgroup hierarchy to write";
  const pid_t forker = ::fork();
  if (forker == 0) {
    if (!cgroup.Place(::getpid())) ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", "/bin/sleep 600 & while :; do /bin/true; done", nullptr);
    ::_exit(127);
  }
  const Leftovers leftovers({forker});
  const posix_test::ProcessOf outside(::getuid());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (platform::posix::ProcessesBeneath(cgroup.Folder()).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  platform::posix::SignalledProcesses signalled;
  EXPECT_TRUE(platform::posix::KillListedProcesses(cgroup.Folder(), cgroup.Path(), "/proc", signalled));
  const auto emptied = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!platform::posix::ProcessesBeneath(cgroup.Folder()).empty() && std::chrono::steady_clock::now() < emptied) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(platform::posix::ProcessesBeneath(cgroup.Folder()).empty()) << "nothing slipped out of the rounds";
  EXPECT_EQ(signalled.Remaining(), 0u);
  EXPECT_FALSE(posix_test::Ended(outside.Pid()));

  TempDir listed;
  listed.Write("cgroup.procs", std::to_string(outside.Pid()) + "\n");
  platform::posix::SignalledProcesses none;
  EXPECT_FALSE(platform::posix::KillListedProcesses(listed.Path(), cgroup.Path(), "/proc", none));
  EXPECT_TRUE(none.Empty());
  EXPECT_FALSE(posix_test::Ended(outside.Pid()));
  ::waitpid(forker, nullptr, 0);
}

}  // namespace
