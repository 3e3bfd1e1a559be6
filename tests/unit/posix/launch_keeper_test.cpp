// A launch no cgroup follows, followed by its keeper: a subreaper child of
// the service that forks the first process, reports how it ended, keeps
// everything a launch that handed over leaves, and exits at once when the
// first process ended any other way. Real processes throughout: this test
// process stands for the service.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/posix/follow/child_reaper.h"
#include "platform/posix/follow/keeper_process.h"
#include "platform/posix/follow/keeper_program.h"
#include "platform/posix/launch/launch_keeper.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::ChildReaper;
using platform::posix::OwnChild;
using platform::posix::KeeperPlan;
using platform::posix::KeeperProcess;
using platform::posix::KeeperReport;
using platform::posix::ScopedFd;
using platform::posix::LaunchRecord;
using platform::LaunchEnd;
using platform::posix::KeeperProgram;
using State = KeeperProcess::State;
using Clock = std::chrono::steady_clock;

// What the first process does; it may tell the test the pid of something it
// leaves behind through `leftoverFd`.
enum class First { Sleeps, ExitsLeavingADaemon, ExitsLeavingNothing, KilledLeavingAHelper, FailsLeavingAHelper };

// Starts a process that sleeps in a session of its own, the way a daemon
// leaves its launcher, and tells its pid.
void LeaveDaemon(int leftoverFd) {
  const pid_t daemon = ::fork();
  if (daemon == 0) {
    ::setsid();
    ::execl("/bin/sleep", "sleep", "30", nullptr);
    ::_exit(127);
  }
  ssize_t written = ::write(leftoverFd, &daemon, sizeof daemon);
  static_cast<void>(written);
}

[[noreturn]] void RunFirst(First first, int leftoverFd) {
  switch (first) {
    case First::Sleeps: ::execl("/bin/sleep", "sleep", "30", nullptr); break;
    case First::ExitsLeavingADaemon: LeaveDaemon(leftoverFd); break;
    case First::ExitsLeavingNothing: break;
    case First::KilledLeavingAHelper:
      LeaveDaemon(leftoverFd);
      ::kill(::getpid(), SIGKILL);
      break;
    case First::FailsLeavingAHelper:
      LeaveDaemon(leftoverFd);
      ::_exit(1);
  }
  ::_exit(0);
}

// A keeper forked as the service forks it, with a launch running under it.
class KeptLaunch {
 public:
  explicit KeptLaunch(First first, std::shared_ptr<ChildReaper> reaper) : first_(first) {
    int reports[2], leftovers[2];
    EXPECT_EQ(::pipe2(reports, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(leftovers, O_CLOEXEC), 0);
    ScopedFd reportRead(reports[0]), reportWrite(reports[1]);
    ScopedFd leftoverRead(leftovers[0]), leftoverWrite(leftovers[1]);
    const ScopedFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    const std::string title = platform::posix::KeeperTitle("Panel 1");
    keeperPid_ = ::fork();
    if (keeperPid_ == 0) {
      const platform::posix::KeeperName name{title.c_str(), title.size() + 1,
                                             platform::posix::OwnArgumentArea()};
      const KeeperPlan plan{reportWrite.Get(), devNull.Get(), 1024, &name};
      if (platform::posix::SplitOffFirstProcess(plan) != 0) {
        ::_exit(126);
      }
      RunFirst(first, leftoverWrite.Get());
    }
    reportWrite.Reset();
    leftoverWrite.Reset();
    ScopedFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, keeperPid_, 0)));
    KeeperReport told;
    EXPECT_EQ(::read(reportRead.Get(), &told, sizeof told), static_cast<ssize_t>(sizeof told));
    EXPECT_EQ(told.kind, KeeperReport::kFirstPid);
    ::fcntl(reportRead.Get(), F_SETFL, O_NONBLOCK);
    keeper_ = std::make_unique<KeeperProcess>(
        std::make_unique<OwnChild>(std::move(pidfd), keeperPid_, std::move(reaper)), std::move(reportRead),
        told.value);
    firstPid_ = told.value;
    if (first == First::ExitsLeavingADaemon || first == First::KilledLeavingAHelper ||
        first == First::FailsLeavingAHelper) {
      EXPECT_EQ(::read(leftoverRead.Get(), &leftover_, sizeof leftover_), static_cast<ssize_t>(sizeof leftover_));
    }
  }
  // Ends what the launch left, so that its keeper ends too, and reaps the
  // keeper: no test leaves a child of this process behind.
  ~KeptLaunch() {
    if (leftover_ > 0) ::kill(leftover_, SIGKILL);
    if (first_ == First::Sleeps) ::kill(firstPid_, SIGKILL);
    ::waitpid(keeperPid_, nullptr, 0);  // unless the child reaper was first
  }

  // Whether the keeper shows `expected` within a few seconds.
  bool Reaches(State expected) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (keeper_->Check() != expected) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Whether it still shows `expected` a while later.
  bool Stays(State expected) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return keeper_->Check() == expected;
  }

  std::unique_ptr<KeeperProcess>& Keeper() { return keeper_; }
  pid_t KeeperPid() const { return keeperPid_; }
  pid_t Leftover() const { return leftover_; }

 private:
  First first_;
  pid_t keeperPid_ = -1;
  pid_t firstPid_ = -1;
  pid_t leftover_ = -1;
  std::unique_ptr<KeeperProcess> keeper_;
};

std::string ParentOf(pid_t pid) {
  const std::string stat = posix_test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state, parent;
  fields >> state >> parent;
  return parent;
}

bool Gone(pid_t pid) {
  const std::string stat = posix_test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  return stat.empty() || stat.find(") Z ") != std::string::npos;
}

// How a launch stands by what its first process did: it hands over only by
// exiting 0, and then lives while the keeper holds anything. Any other end
// is reported with what the keeper still had, and the keeper exits at once:
// what the launch left goes to init, not to the service.
TEST(KeeperProcessTest, TheLaunchStandsByHowTheFirstProcessEnded) {
  auto reaper = std::make_shared<ChildReaper>();
  const struct {
    const char* name;
    First first;
    State settled;
    bool keeperStays;
    LaunchEnd end;  // as reported once the launch has ended
  } kCases[] = {
      {"first process running", First::Sleeps, State::FirstRunning, true, {}},
      {"exited 0, a daemon left", First::ExitsLeavingADaemon, State::HandedOver, true, {}},
      {"exited 0, nothing left", First::ExitsLeavingNothing, State::Ended, false, {LaunchEnd::How::Exited, 0, 0}},
      {"killed, a helper left", First::KilledLeavingAHelper, State::Ended, false,
       {LaunchEnd::How::Signalled, SIGKILL, 1}},
      {"exited 1, a helper left", First::FailsLeavingAHelper, State::Ended, false, {LaunchEnd::How::Exited, 1, 1}},
  };
  for (const auto& c : kCases) {
    KeptLaunch launch(c.first, reaper);
    EXPECT_GT(launch.Keeper()->FirstPid(), 0) << c.name;
    EXPECT_TRUE(launch.Reaches(c.settled)) << c.name;
    EXPECT_TRUE(launch.Stays(c.settled)) << c.name;
    if (c.keeperStays) {
      EXPECT_FALSE(Gone(launch.KeeperPid())) << c.name;
      if (launch.Leftover() > 0) {
        EXPECT_EQ(ParentOf(launch.Leftover()), std::to_string(launch.KeeperPid())) << c.name << ": reparented";
      }
      continue;
    }
    EXPECT_TRUE(Gone(launch.KeeperPid())) << c.name << ": the keeper exited";
    const LaunchEnd end = launch.Keeper()->End();
    EXPECT_EQ(end.how, c.end.how) << c.name;
    EXPECT_EQ(end.code, c.end.code) << c.name;
    EXPECT_EQ(end.leftBehind, c.end.leftBehind) << c.name;
    if (launch.Leftover() > 0) {
      EXPECT_EQ(::kill(launch.Leftover(), 0), 0) << c.name << ": what it left runs on";
      EXPECT_NE(ParentOf(launch.Leftover()), std::to_string(launch.KeeperPid())) << c.name;
      EXPECT_NE(ParentOf(launch.Leftover()), std::to_string(::getpid())) << c.name << ": not the service's";
    }
  }
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A launch that ended keeps nothing open in the service: its keeper is
// reaped, its pidfd and its report pipe are closed, whatever it left.
TEST(SessionProgramTest, AnEndedLaunchLeavesNothingOpen) {
  auto reaper = std::make_shared<ChildReaper>();
  const std::size_t before = OpenDescriptors();
  auto launch = std::make_unique<KeptLaunch>(First::FailsLeavingAHelper, reaper);
  const pid_t keeper = launch->KeeperPid();
  KeeperProgram program(std::move(launch->Keeper()));
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (program.Running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(program.Running());
  EXPECT_EQ(program.End().how, LaunchEnd::How::Exited);
  EXPECT_EQ(program.End().code, 1u);
  EXPECT_EQ(program.End().leftBehind, 1u);
  // A keeper caught between its report and its exit goes to the child
  // reaper, which lets go of it a moment later.
  const auto released = Clock::now() + std::chrono::seconds(5);
  while ((OpenDescriptors() > before || std::filesystem::exists("/proc/" + std::to_string(keeper))) &&
         Clock::now() < released) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LE(OpenDescriptors(), before);
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(keeper))) << "the keeper was reaped";
}

// The keeper names itself, so that tools that look processes up by name do
// not take it for the service: "vessik-keeper" as its process name, and a
// command line that says whose keeper it is (where the kernel lets a
// process set it: root, CAP_SYS_RESOURCE).
TEST(KeeperProcessTest, TheKeeperNamesItself) {
  KeptLaunch launch(First::Sleeps, std::make_shared<ChildReaper>());
  const std::string proc = "/proc/" + std::to_string(launch.KeeperPid());
  EXPECT_EQ(posix_test::ReadFile(proc + "/comm"), "vessik-keeper\n");
  // Whether moved or written over the service's own, it reads up to its
  // first zero byte.
  const std::string cmdline = posix_test::ReadFile(proc + "/cmdline");
  EXPECT_EQ(cmdline.substr(0, cmdline.find('\0')), "vessik-keeper [Panel 1]");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  std::FILE* pidof = ::popen(("pidof " + self + " 2>/dev/null").c_str(), "r");
  ASSERT_TRUE(pidof);
  char buffer[4096] = "";
  const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, pidof);
  ::pclose(pidof);
  std::istringstream pids(std::string(buffer, got));
  bool selfListed = false;
  for (std::string pid; pids >> pid;) {
    EXPECT_NE(pid, std::to_string(launch.KeeperPid())) << "pidof counts the keeper as " << self;
    selfListed = selfListed || pid == std::to_string(::getpid());
  }
  if (got > 0) {
    EXPECT_TRUE(selfListed);
  }
}

// A keeper that goes without a report ends the launch, whatever it held.
TEST(KeeperProcessTest, AKeeperGoneWithoutAReportEndsTheLaunch) {
  KeptLaunch launch(First::Sleeps, std::make_shared<ChildReaper>());
  ASSERT_EQ(launch.Keeper()->Check(), State::FirstRunning);
  ::kill(launch.KeeperPid(), SIGKILL);
  EXPECT_TRUE(launch.Reaches(State::Ended));
}

// The keeper outlives the launch's hand-over to its child reaper, reaps the
// daemon when it ends, and ends itself: nothing is left a zombie, and
// nothing is killed when the service lets go.
TEST(KeeperProcessTest, ALaunchLetGoLeavesNoZombie) {
  auto reaper = std::make_shared<ChildReaper>();
  KeptLaunch launch(First::ExitsLeavingADaemon, reaper);
  ASSERT_TRUE(launch.Reaches(State::HandedOver));
  const pid_t keeper = launch.KeeperPid();
  launch.Keeper().reset();
  EXPECT_EQ(::kill(launch.Leftover(), 0), 0) << "the daemon runs on";
  ::kill(launch.Leftover(), SIGKILL);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (::kill(keeper, 0) == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(::kill(keeper, 0), 0) << "the keeper ended and was reaped";
}

// The launch holds and lists the keeper's descendants, and nothing else:
// not this process, not the keeper itself; a launch found again from its record does
// the same while the keeper started when the record says.
TEST(SessionProgramTest, HoldsWhatDescendsFromItsKeeper) {
  auto reaper = std::make_shared<ChildReaper>();
  auto launch = std::make_unique<KeptLaunch>(First::ExitsLeavingADaemon, reaper);
  ASSERT_TRUE(launch->Reaches(State::HandedOver));
  const pid_t keeper = launch->KeeperPid();
  const pid_t daemon = launch->Leftover();
  KeeperProgram followed(std::move(launch->Keeper()));
  EXPECT_TRUE(followed.Running());
  EXPECT_TRUE(followed.Holds(static_cast<std::uint32_t>(daemon)));
  EXPECT_FALSE(followed.Holds(static_cast<std::uint32_t>(keeper)));
  EXPECT_FALSE(followed.Holds(static_cast<std::uint32_t>(::getpid())));
  EXPECT_FALSE(followed.Holds(1));
  EXPECT_EQ(followed.Processes(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(daemon)});

  const std::string stat = posix_test::ReadFile("/proc/" + std::to_string(keeper) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 0; i <= 19; ++i) fields >> field;
  const unsigned long long started = std::stoull(field);
  LaunchRecord found;
  found.keeper = {keeper, started};
  found.handedOver = true;
  KeeperProgram same(found);
  found.keeper.startTime = started - 1;
  KeeperProgram taken(found);
  EXPECT_TRUE(same.Running());
  EXPECT_TRUE(same.Holds(static_cast<std::uint32_t>(daemon)));
  EXPECT_EQ(same.FirstPid(), 0u);
  EXPECT_FALSE(taken.Running()) << "a later process with the keeper's pid";
  EXPECT_FALSE(taken.Holds(static_cast<std::uint32_t>(daemon)));
  EXPECT_EQ(same.Processes(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(daemon)});
  EXPECT_TRUE(taken.Processes().empty());

  launch.reset();  // kills the daemon: the keeper has nothing left
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while ((followed.Running() || same.Running()) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(followed.Running());
  EXPECT_FALSE(same.Running());
}

}  // namespace
