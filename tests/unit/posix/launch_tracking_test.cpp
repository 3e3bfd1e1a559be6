// What a Linux launch is followed by: its first process, kept as the
// service's child so that how it ended is known, then its cgroup (a scope's
// or one of the service's own); how it ended and what it left; which
// processes a launch holds; the cgroup names; and that no first process is
// left a zombie.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/posix/cgroups/cgroup_files.h"
#include "platform/posix/cgroups/launch_cgroups.h"
#include "platform/posix/cgroups/launch_scopes.h"
#include "platform/posix/follow/cgroup_program.h"
#include "platform/posix/follow/child_reaper.h"
#include "platform/posix/follow/own_child.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::CgroupProgram;
using platform::posix::ChildReaper;
using platform::posix::OwnChild;
using platform::posix::LaunchCgroups;
using platform::posix::ScopedFd;
using platform::posix::ScopeUnitName;
using posix_test::TempDir;
using Clock = std::chrono::steady_clock;

TEST(ScopeNamesTest, EntryNamesAreEscapedAsUnitNamesRequire) {
  EXPECT_EQ(ScopeUnitName("Panel", 42), "vessik-Panel-42.scope");
  EXPECT_EQ(ScopeUnitName("My Panel-2/x", 7), "vessik-My\\x20Panel\\x2d2\\x2fx-7.scope");
  EXPECT_EQ(ScopeUnitName(".hidden", 1), "vessik-\\x2ehidden-1.scope");
  // Every section name has a name of its own, separators included.
  EXPECT_NE(ScopeUnitName("A\\B", 1), ScopeUnitName("A/B", 1));
  EXPECT_NE(ScopeUnitName("A-B", 1), ScopeUnitName("A_B", 1));
  EXPECT_NE(ScopeUnitName("A\\x2dB", 1), ScopeUnitName("A-B", 1));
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
    const std::string path = "/user.slice/user-1000.slice/" + unit;
    ::mkdir(root.File(path).c_str(), 0755);
    root.Write(path + "/cgroup.events", events);
    return path;
  }
};

// A launch found again from its handed-over record lives while its cgroup
// holds a process, and then ended as a hand-over does.
TEST(CgroupProgramTest, AHandedOverLaunchFoundAgainLivesWhileItsCgroupHoldsAProcess) {
  CgroupFixture cgroups;
  const std::string live = cgroups.Scope("vessik-Panel-12.scope", "populated 1\nfrozen 0\n");
  platform::posix::LaunchRecord found;
  found.mode = platform::posix::LaunchRecord::Mode::Scope;
  found.cgroup = live;
  found.first = {12, 99};
  found.handedOver = true;
  CgroupProgram program(cgroups.root.Path(), found);
  EXPECT_TRUE(program.Running());
  EXPECT_EQ(program.FirstPid(), 0u) << "its first process is long gone";
  cgroups.root.Write(live + "/cgroup.events", "populated 0\n");
  EXPECT_FALSE(program.Running());
  EXPECT_EQ(program.End().how, platform::LaunchEnd::How::Exited);
  EXPECT_EQ(program.End().code, 0u);
  found.cgroup = "/gone";
  EXPECT_FALSE(CgroupProgram(cgroups.root.Path(), found).Running());
}

// Without systemd, the launches' cgroups go beneath the service's own: the
// cgroup hierarchy beside version 1 (as on this kind of build machine), and
// the service's place in it from /proc/<pid>/cgroup.
TEST(LaunchCgroupsTest, PlacesEachLaunchBeneathTheServicesOwnCgroup) {
  TempDir cgroups, proc;
  ::mkdir(cgroups.File("unified").c_str(), 0755);
  cgroups.Write("unified/cgroup.controllers", "");
  ::mkdir(cgroups.File("unified/service").c_str(), 0755);
  ::mkdir(proc.File(std::to_string(::getpid())).c_str(), 0755);
  proc.Write(std::to_string(::getpid()) + "/cgroup", "1:name=systemd:/\n0::/service\n");
  EXPECT_EQ(platform::posix::UnifiedCgroupRoot(cgroups.Path()), cgroups.File("unified"));
  LaunchCgroups launches(cgroups.Path(), proc.Path());
  std::string problem;
  ::mkdir(cgroups.File("unified/service/vessik-launches").c_str(), 0755);
  ::mkdir(cgroups.File("unified/service/vessik-launches/vessik-Panel-77.scope").c_str(), 0755);
  cgroups.Write("unified/service/vessik-launches/vessik-Panel-77.scope/cgroup.procs", "");
  const std::string path = launches.Place("Panel", 77, problem);
  EXPECT_EQ(path, "/service/vessik-launches/vessik-Panel-77.scope") << problem;
  EXPECT_EQ(posix_test::ReadFile(cgroups.File("unified" + path + "/cgroup.procs")), "77");
  // Without a unified hierarchy there is nothing to place into.
  TempDir legacy;
  EXPECT_EQ(LaunchCgroups(legacy.Path(), proc.Path()).Place("Panel", 78, problem), "");
  EXPECT_FALSE(problem.empty());
}

// A process of the test's that ends as told once it is let go: it waits
// for a byte (or the end of the pipe) first, so the test can look at it
// while it runs.
class TestChild {
 public:
  enum class Ending { Exit0, Exit3, Crash, Killed };
  explicit TestChild(Ending end) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[1]);
      char byte;
      while (::read(fds[0], &byte, 1) < 0) {
      }
      if (end == Ending::Exit3) ::_exit(3);
      if (end == Ending::Crash) {
        ::signal(SIGSEGV, SIG_DFL);
        ::raise(SIGSEGV);
      }
      if (end == Ending::Killed) ::raise(SIGKILL);
      ::_exit(0);
    }
    ::close(fds[0]);
    go_ = fds[1];
  }
  ~TestChild() {
    if (go_ >= 0) ::close(go_);
  }
  pid_t Pid() const { return pid_; }
  ScopedFd Pidfd() const { return ScopedFd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0))); }
  // Lets it end and waits until it has, leaving it unreaped.
  void End() {
    ::close(go_);
    go_ = -1;
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  }
  std::unique_ptr<OwnChild> First(std::shared_ptr<ChildReaper> reaper = nullptr) const {
    return std::make_unique<OwnChild>(Pidfd(), pid_, std::move(reaper));
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
};

// "Z" while a process has ended unreaped, "" once it is gone.
std::string StateOf(pid_t pid) {
  const std::string stat = posix_test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::string::size_type close = stat.rfind(')');
  return close == std::string::npos ? std::string() : stat.substr(close + 2, 1);
}

bool GoneWithin(pid_t pid, std::chrono::seconds bound) {
  const auto deadline = Clock::now() + bound;
  while (!StateOf(pid).empty()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The launch-alive rule as a launch followed by its cgroup keeps it: how the
// first process ended decides whether what it left behind counts.
struct AliveCase {
  const char* name;
  bool ends;            // the first process has ended
  TestChild::Ending end;  // how
  bool populated;       // something of the launch still runs
  bool alive;
  platform::LaunchEnd::How how = platform::LaunchEnd::How::Unknown;  // once ended
  std::uint32_t code = 0;
};

class LaunchAliveTest : public testing::TestWithParam<AliveCase> {};

TEST_P(LaunchAliveTest, FollowsTheFirstProcessThenTheCgroup) {
  const AliveCase& c = GetParam();
  CgroupFixture cgroups;
  const std::string path = cgroups.Scope("vessik-Panel-1.scope", c.populated ? "populated 1\n" : "populated 0\n");
  cgroups.root.Write(path + "/cgroup.procs", c.populated ? "901\n902\n" : "");
  TestChild child(c.end);
  CgroupProgram program(cgroups.root.Path(), path, child.First(), false);
  if (c.ends) child.End();
  EXPECT_EQ(program.Running(), c.alive);
  EXPECT_EQ(program.FirstPid(), static_cast<std::uint32_t>(child.Pid()));
  if (!c.alive) {
    EXPECT_EQ(program.End().how, c.how);
    EXPECT_EQ(program.End().code, c.code);
    // What a failed first process left does not count, and is told.
    const bool failed = c.end != TestChild::Ending::Exit0;
    EXPECT_EQ(program.End().leftBehind, failed && c.populated ? 2u : 0u);
    EXPECT_FALSE(program.Running()) << "once ended, for ever";
  }
  if (c.ends) {
    EXPECT_EQ(StateOf(child.Pid()), "") << "reaped once seen ended";
  } else {
    child.End();  // the program then reaps it as it goes
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchAliveTest,
    testing::Values(AliveCase{"FirstProcessRuns", false, TestChild::Ending::Exit0, false, true},
                    AliveCase{"HandedOverAndLeftoversRun", true, TestChild::Ending::Exit0, true, true},
                    AliveCase{"HandedOverAndNothingRuns", true, TestChild::Ending::Exit0, false, false,
                              platform::LaunchEnd::How::Exited, 0},
                    AliveCase{"CrashedWithLeftovers", true, TestChild::Ending::Crash, true, false,
                              platform::LaunchEnd::How::Signalled, SIGSEGV},
                    AliveCase{"KilledWithLeftovers", true, TestChild::Ending::Killed, true, false,
                              platform::LaunchEnd::How::Signalled, SIGKILL},
                    AliveCase{"FailedWithLeftovers", true, TestChild::Ending::Exit3, true, false,
                              platform::LaunchEnd::How::Exited, 3},
                    AliveCase{"FailedWithNothingLeft", true, TestChild::Ending::Exit3, false, false,
                              platform::LaunchEnd::How::Exited, 3}),
    [](const testing::TestParamInfo<AliveCase>& c) { return std::string(c.param.name); });

// Which processes a launch in a cgroup holds: the first process, and every
// process in its cgroup or one beneath it, read from /proc/<pid>/cgroup.
TEST(CgroupProgramTest, HoldsTheProcessesInItsCgroupAndBeneathIt) {
  TempDir proc;
  const struct {
    std::uint32_t pid;
    const char* cgroup;
    bool held;
  } kCases[] = {{11, "0::/l/vessik-A-1.scope\n", true},
                {12, "1:name=systemd:/x\n0::/l/vessik-A-1.scope/inner\n", true},
                {13, "0::/l/vessik-A-1.scope2\n", false},
                {14, "0::/l\n", false},
                {15, "0::/l/vessik-B-1.scope\n", false}};
  for (const auto& c : kCases) {
    ::mkdir(proc.File(std::to_string(c.pid)).c_str(), 0755);
    proc.Write(std::to_string(c.pid) + "/cgroup", c.cgroup);
  }
  CgroupFixture cgroups;
  CgroupProgram program(cgroups.root.Path(), "/l/vessik-A-1.scope", nullptr, false, proc.Path());
  for (const auto& c : kCases) EXPECT_EQ(program.Holds(c.pid), c.held) << c.pid;
  EXPECT_FALSE(program.Holds(99)) << "a process that has gone";
}

// What a launch in a cgroup lists: what its cgroup.procs and those of the
// cgroups beneath it name, each once, and nothing of a sibling cgroup.
TEST(CgroupProgramTest, ListsWhatItsCgroupAndThoseBeneathItName) {
  CgroupFixture cgroups;
  const std::string own = cgroups.Scope("vessik-A-1.scope", "populated 1\n");
  const std::string sibling = cgroups.Scope("vessik-A-1.scope2", "populated 1\n");
  ::mkdir(cgroups.root.File(own + "/inner").c_str(), 0755);
  cgroups.root.Write(own + "/cgroup.procs", "11\n13\n");
  cgroups.root.Write(own + "/inner/cgroup.procs", "12\n13\n");
  cgroups.root.Write(sibling + "/cgroup.procs", "15\n");
  CgroupProgram program(cgroups.root.Path(), own, nullptr, false);
  EXPECT_EQ(program.Processes(), (std::vector<std::uint32_t>{11, 12, 13}));
  // No path is the whole hierarchy, which no launch holds.
  EXPECT_TRUE(CgroupProgram(cgroups.root.Path(), "", nullptr, false).Processes().empty());
}

// A program dropped while its first process runs leaves no zombie: the
// reaper takes the child over and reaps it once it ends. One dropped after
// the end is reaped at once.
TEST(FirstProcessTest, LeavesNoZombieWhetherDroppedBeforeOrAfterItsEnd) {
  auto reaper = std::make_shared<ChildReaper>();
  TestChild running(TestChild::Ending::Exit3);
  TestChild ended(TestChild::Ending::Crash);
  {
    OwnChild dropped(running.Pidfd(), running.Pid(), reaper);
    EXPECT_EQ(dropped.Check(), OwnChild::State::Running);
  }
  {
    OwnChild dropped(ended.Pidfd(), ended.Pid(), reaper);
    ended.End();
    EXPECT_EQ(StateOf(ended.Pid()), "Z");
  }
  EXPECT_EQ(StateOf(ended.Pid()), "");
  running.End();
  EXPECT_TRUE(GoneWithin(running.Pid(), std::chrono::seconds(10)));
}

}  // namespace
