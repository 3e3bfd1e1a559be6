// A launch no cgroup follows, followed by its keeper: a subreaper child of
// the service that forks the first process, reports how it ended and keeps
// everything the launch leaves. Real processes throughout: this test process
// stands for the service.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/posix/console/child_reaper.h"
#include "platform/posix/console/keeper_process.h"
#include "platform/posix/console/launch_keeper.h"
#include "platform/posix/console/launched_program.h"
#include "platform/posix/console/session_records.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::ChildReaper;
using platform::posix::FirstProcess;
using platform::posix::KeeperPlan;
using platform::posix::KeeperProcess;
using platform::posix::KeeperReport;
using platform::posix::ScopedFd;
using platform::posix::SessionMark;
using platform::posix::SessionProgram;
using State = KeeperProcess::State;
using Clock = std::chrono::steady_clock;

// What the first process does; it may tell the test the pid of something it
// leaves behind through `leftoverFd`.
enum class First { Sleeps, ExitsLeavingADaemon, ExitsLeavingNothing, KilledLeavingAHelper };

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
    keeperPid_ = ::fork();
    if (keeperPid_ == 0) {
      if (platform::posix::SplitOffFirstProcess(KeeperPlan{reportWrite.Get(), devNull.Get(), 1024}) != 0) {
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
        std::make_unique<FirstProcess>(std::move(pidfd), keeperPid_, std::move(reaper)), std::move(reportRead),
        told.value);
    firstPid_ = told.value;
    if (first == First::ExitsLeavingADaemon || first == First::KilledLeavingAHelper) {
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

// How a launch stands by what its first process did: it hands over only by
// exiting 0, and then lives while the keeper holds anything.
TEST(KeeperProcessTest, TheLaunchStandsByHowTheFirstProcessEnded) {
  auto reaper = std::make_shared<ChildReaper>();
  const struct {
    const char* name;
    First first;
    State settled;
  } kCases[] = {
      {"first process running", First::Sleeps, State::FirstRunning},
      {"exited 0, a daemon left", First::ExitsLeavingADaemon, State::HandedOver},
      {"exited 0, nothing left", First::ExitsLeavingNothing, State::Ended},
      {"killed, a helper left", First::KilledLeavingAHelper, State::Ended},
  };
  for (const auto& c : kCases) {
    KeptLaunch launch(c.first, reaper);
    EXPECT_GT(launch.Keeper()->FirstPid(), 0) << c.name;
    EXPECT_TRUE(launch.Reaches(c.settled)) << c.name;
    EXPECT_TRUE(launch.Stays(c.settled)) << c.name;
    if (launch.Leftover() > 0) {
      EXPECT_EQ(ParentOf(launch.Leftover()), std::to_string(launch.KeeperPid())) << c.name << ": reparented";
    }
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

// The launch holds the keeper's descendants, and nothing else: not this
// process, not the keeper itself; a launch found again from its record does
// the same while the keeper started when the record says.
TEST(SessionProgramTest, HoldsWhatDescendsFromItsKeeper) {
  auto reaper = std::make_shared<ChildReaper>();
  auto launch = std::make_unique<KeptLaunch>(First::ExitsLeavingADaemon, reaper);
  ASSERT_TRUE(launch->Reaches(State::HandedOver));
  const pid_t keeper = launch->KeeperPid();
  const pid_t daemon = launch->Leftover();
  SessionProgram followed(std::move(launch->Keeper()));
  EXPECT_TRUE(followed.Running());
  EXPECT_TRUE(followed.Holds(static_cast<std::uint32_t>(daemon)));
  EXPECT_FALSE(followed.Holds(static_cast<std::uint32_t>(keeper)));
  EXPECT_FALSE(followed.Holds(static_cast<std::uint32_t>(::getpid())));
  EXPECT_FALSE(followed.Holds(1));

  const std::string stat = posix_test::ReadFile("/proc/" + std::to_string(keeper) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 0; i <= 19; ++i) fields >> field;
  const unsigned long long started = std::stoull(field);
  SessionProgram same(SessionMark{keeper, started});
  SessionProgram taken(SessionMark{keeper, started - 1});
  EXPECT_TRUE(same.Running());
  EXPECT_TRUE(same.Holds(static_cast<std::uint32_t>(daemon)));
  EXPECT_EQ(same.FirstPid(), 0u);
  EXPECT_FALSE(taken.Running()) << "a later process with the keeper's pid";
  EXPECT_FALSE(taken.Holds(static_cast<std::uint32_t>(daemon)));

  launch.reset();  // kills the daemon: the keeper has nothing left
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while ((followed.Running() || same.Running()) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(followed.Running());
  EXPECT_FALSE(same.Running());
}

}  // namespace
