// Launches across time, with each launch in a cgroup of its own and, on a
// machine without cgroups, followed by its keeper: a launcher that exits 1
// after starting its program with setsid has not handed over, and a program
// that exits at once has not started; each is started again only after five
// more missing checks, never on every check, and nothing of the ended
// launches stays open in the service. After a crash that left a helper and a
// restart of the service, the program that runs is the one taken over:
// killed, it comes back 25 to 30 seconds later although helpers run on.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Seconds kLaunchWait{90};

enum class Tracking { Cgroups, Keeper };

std::vector<long long> Numbers(const std::string& path) {
  std::ifstream in(path);
  std::vector<long long> numbers;
  for (long long number; in >> number;) numbers.push_back(number);
  return numbers;
}

long long SecondsSince(Clock::time_point then) {
  return std::chrono::duration_cast<Seconds>(Clock::now() - then).count();
}

template <typename Done>
bool WaitUntil(Done done, Seconds bound) {
  const auto deadline = Clock::now() + bound;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return true;
}

class Pacing : public LinuxServiceTest, public testing::WithParamInterface<Tracking> {
 protected:
  std::string Out() const { return ProgramFolder() + "/../out"; }

  // Starts the service in the mode under test; false when that mode cannot
  // be had here.
  bool StartInMode() {
    if (GetParam() == Tracking::Keeper) HideCgroups();
    StartService();
    return GetParam() == Tracking::Keeper || ServiceHasCgroup();
  }

  std::size_t RecordsNamed(const std::string& name) const {
    const std::vector<Record> records = Records();
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [&](const Record& record) {
      const std::string exe = record.values.at("exe");
      return exe.substr(exe.rfind('/') + 1) == name;
    }));
  }

  // The service's open descriptors, the fewest of a few looks a moment
  // apart (a check or a launch holds some for an instant).
  std::size_t ServiceDescriptors() const {
    std::size_t fewest = ~std::size_t{0};
    for (int look = 0; look < 5; ++look) {
      std::size_t count = 0;
      std::error_code error;
      const std::string fds = "/proc/" + std::to_string(ServicePid()) + "/fd";
      for (auto it = std::filesystem::directory_iterator(fds, error); !error && it != std::filesystem::directory_iterator();
           it.increment(error)) {
        ++count;
      }
      fewest = std::min(fewest, count);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return fewest;
  }
};

TEST_P(Pacing, ALaunchThatEndsAtOnceIsStartedAgainOnlyAfterFiveMissingChecks) {
  InstallRecorder("daemon");
  const std::string bin = ProgramFolder();
  WriteScript(bin + "/launcher.sh",
              "date +%s >> \"$out/launcher.starts\"\nsetsid \"$(dirname \"$0\")/daemon\" &\nexit 1\n");
  WriteScript(bin + "/quitter.sh", "date +%s >> \"$out/quitter.starts\"\nexit 3\n");
  WriteConfig("[OPTIONS]\nStartDelay=0\n[Launcher]\nexe=" + bin + "/launcher.sh\n[Quitter]\nexe=" + bin +
              "/quitter.sh\n");
  if (!StartInMode()) GTEST_SKIP() << "no writable unified cgroup hierarchy here";

  ASSERT_TRUE(WaitUntil([&] { return Numbers(Out() + "/quitter.starts").size() >= 1; }, kLaunchWait));
  const auto firstStart = Clock::now();
  std::this_thread::sleep_for(Seconds(8));
  const std::size_t descriptorsBefore = ServiceDescriptors();
  std::this_thread::sleep_for(Seconds(120));
  const std::size_t descriptorsAfter = ServiceDescriptors();
  const long long watched = SecondsSince(firstStart);

  const std::vector<long long> quits = Numbers(Out() + "/quitter.starts");
  const std::vector<long long> launches = Numbers(Out() + "/launcher.starts");
  std::printf("in %lld s: the quitter started %zu times, the launcher %zu times (%zu daemons); descriptors %zu "
              "then %zu\n",
              watched, quits.size(), launches.size(), RecordsNamed("daemon"), descriptorsBefore, descriptorsAfter);
  // Started again, but only after five more missing checks each time.
  EXPECT_GE(quits.size(), 3u);
  EXPECT_LE(quits.size(), static_cast<std::size_t>(1 + watched / 20));
  for (std::size_t i = 1; i < quits.size(); ++i) {
    EXPECT_GE(quits[i] - quits[i - 1], 20) << "start " << i;
    EXPECT_LE(quits[i] - quits[i - 1], 45) << "start " << i;
  }
  // At most one new instance of the launcher's program per 25 s.
  EXPECT_GE(launches.size(), 2u);
  EXPECT_LE(RecordsNamed("daemon"), static_cast<std::size_t>(2 + watched / 25));
  for (std::size_t i = 1; i < launches.size(); ++i) EXPECT_GE(launches[i] - launches[i - 1], 20) << "start " << i;
  EXPECT_LE(descriptorsAfter, descriptorsBefore) << "an ended launch keeps nothing open in the service";
}

TEST_P(Pacing, AfterACrashAndARestartTheKilledProgramComesBack) {
  InstallRecorder("helper");
  InstallRecorder("viewer");
  const std::string bin = ProgramFolder();
  // The first run starts a helper and crashes once a check has seen it; the
  // later runs start a helper of their own and become the viewer.
  WriteScript(bin + "/crasher.sh",
              "echo $$ >> \"$out/crasher.starts\"\n\"$(dirname \"$0\")/helper\" &\n"
              "if [ ! -e \"$out/crashed\" ]; then\n  sleep 8\n  touch \"$out/crashed\"\n  kill -SEGV $$\nfi\n"
              "exec \"$(dirname \"$0\")/viewer\"\n");
  WriteConfig("[OPTIONS]\nStartDelay=0\n[Crasher]\nexe=" + bin + "/crasher.sh\n");
  if (!StartInMode()) GTEST_SKIP() << "no writable unified cgroup hierarchy here";

  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(Out() + "/crashed"); }, kLaunchWait));
  ASSERT_TRUE(WaitUntil([&] { return RecordsNamed("viewer") == 1; }, kLaunchWait)) << "started again after the crash";
  std::this_thread::sleep_for(Seconds(6));  // a check sees it running

  Signal(SIGTERM);
  ASSERT_EQ(WaitForExit(Seconds(60)), 0);
  StartService();
  std::this_thread::sleep_for(Seconds(12));  // the restarted service takes the launch over and checks it
  EXPECT_EQ(Numbers(Out() + "/crasher.starts").size(), 2u) << "the running program was not started again";
  Record viewer;
  for (const Record& record : Records()) {
    if (record.values.at("exe") == bin + "/viewer") viewer = record;
  }
  const auto killed = Clock::now();
  ASSERT_EQ(::kill(std::stoi(viewer.values.at("pid")), SIGKILL), 0);
  ASSERT_TRUE(WaitUntil([&] { return RecordsNamed("viewer") == 2; }, kLaunchWait))
      << "the helpers of the crashed and of the killed launch do not stand in for the program";
  const long long delay = SecondsSince(killed);
  std::printf("killed after the restart, the program came back %lld s later\n", delay);
  EXPECT_GE(delay, 20);
  EXPECT_LE(delay, 45);
  EXPECT_GE(RecordsNamed("helper"), 2u) << "the helpers ran on";
}

std::string TrackingName(const testing::TestParamInfo<Tracking>& tracking) {
  return tracking.param == Tracking::Cgroups ? "Cgroups" : "Keeper";
}

INSTANTIATE_TEST_SUITE_P(Launches, Pacing, testing::Values(Tracking::Cgroups, Tracking::Keeper), &TrackingName);

}  // namespace
}  // namespace e2e
