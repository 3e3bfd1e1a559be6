// A thousand supervision ticks through the real Linux bindings: the /proc
// walk, logind's console query and real launches (a short-lived program
// started again whenever it has been gone five ticks, and one that cannot be
// started, tried every sixth tick). Afterwards the process holds no more
// descriptors than before, its resident memory has not grown beyond a small
// slack, and no launched child is left as a zombie.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "fakes/fake_event_log.h"
#include "platform/posix/console/console_user.h"
#include "platform/posix/console/launch_environment.h"
#include "platform/posix/console/logind_console.h"
#include "platform/posix/processes/proc_names.h"
#include "platform/posix/processes/proc_process_table.h"
#include "platform/posix/processes/proc_program_files.h"
#include "platform/text.h"
#include "posix/posix_test_support.h"
#include "posix/resource_usage.h"
#include "supervision/supervision_tick.h"
#include "supervision/watch_list.h"

namespace {

using platform::posix::ConsoleUser;
using platform::posix::LogindConsole;

constexpr int kWarmUpTicks = 50;
constexpr int kTicks = 1000;
constexpr std::size_t kMemorySlackKiB = 1024;

// The real console binding, except that nobody need sit at this machine's
// console: logind is asked on every tick as the service would, and the launch
// then runs as the test's unprivileged account.
class FixtureConsole final : public platform::ConsoleSession {
 public:
  std::unique_ptr<platform::ConsoleUser> QueryConsoleUser() override {
    real_.QueryConsoleUser();
    auto user = std::make_unique<ConsoleUser>();
    user->uid = posix_test::LaunchUid();
    if (!platform::posix::ReadAccount(*user)) return nullptr;
    return user;
  }
  platform::StartAttempt Launch(const platform::ConsoleUser& user,
                                const platform::LaunchOptions& options) override {
    ++launches;
    platform::StartAttempt attempt = real_.Launch(user, options);
    attempt.started ? ++createdCount : ++failedCount;
    return attempt;
  }
  std::unique_ptr<platform::StartedProgram> FindStarted(const std::string& name) override {
    return real_.FindStarted(name);
  }
  platform::ConsoleDescription DescribeConsole() override { return real_.DescribeConsole(); }

  int launches = 0;
  int createdCount = 0;
  int failedCount = 0;

 private:
  fakes::FakeEventLog log_;
  // This machine's cgroups and launch records are left alone: launches are
  // followed by their keepers, and recorded in a folder of the test's.
  posix_test::TempDir records_;
  LogindConsole real_{log_, "vessik",
                      {"/run/user", "/nonexistent-cgroup", "/proc", "/run/systemd/system", records_.File("launches")}};
};

std::string OwnExecutable() {
  char path[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// Children of this process named `name` that have exited and not been
// reaped (state Z): other tests of the same process may leave children of
// their own.
int ZombieChildren(const std::string& name) {
  const std::string self = std::to_string(::getpid());
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (!platform::IsDigits(pid)) continue;
    std::ifstream stat(entry.path() / "stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    using platform::posix::StatField;
    if (StatField(text, 0) == "Z" && StatField(text, 1) == self && platform::posix::NameFromStat(text) == name) {
      ++zombies;
    }
  }
  return zombies;
}

// Reaping follows an end by a moment, longer on a busy machine.
int ZombiesLeft(const std::string& name) {
  for (int i = 0; i < 50 && ZombieChildren(name) > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ZombieChildren(name);
}

struct RealTickFixture : testing::Test {
  platform::posix::ProcProcessTable table;
  FixtureConsole console;
  supervision::PosixCommandLineRules rules;
  platform::posix::ProcProgramFiles files{platform::posix::kLaunchPath};
  supervision::TickBindings os{table, console, files, rules};
  supervision::tRList list;
  std::uint16_t countdown = 0;

  void Add(const std::string& commandLine) {
    const std::string name = "entry" + std::to_string(list.Count() + 1);
    list.Add(std::make_unique<supervision::tRItem>(
        supervision::EntrySettings{.name = name, .section = name, .commandLine = commandLine}, rules));
  }
  void Ticks(int count) {
    for (int i = 0; i < count; ++i) supervision::SupervisionTick(countdown, list, os);
  }
  // What the entries keep of their launches (a descriptor while one runs),
  // let go so that only leaks are left to count; a program let go while it
  // ran is reaped (and its descriptor closed) once it ends, a moment later.
  void ReleaseLaunches() {
    for (std::size_t i = 0; i < list.Count(); ++i) list.Items(i).Launched.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
};

TEST_F(RealTickFixture, ThousandTicksKeepDescriptorsAndMemoryLevel) {
  // A copy of sleep under a path of its own, so no other sleep counts as it.
  posix_test::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  posix_test::CopyFile(std::filesystem::canonical("/bin/sleep"), dir.File("short-lived"), 0755);
  Add(OwnExecutable());                          // always running: found on every tick
  Add(dir.File("short-lived") + " 0.05");        // seen for a while, gone, started again
  Add("/nonexistent/vessik-program");            // cannot be started: tried every sixth tick
  Ticks(kWarmUpTicks);
  ReleaseLaunches();
  const std::size_t descriptors = posix_test::OpenDescriptorCount();
  const std::size_t resident = posix_test::ResidentKiB();
  const int launchesBefore = console.launches;

  Ticks(kTicks);
  ReleaseLaunches();

  EXPECT_EQ(list.Items(0).MissCount, 0);
  EXPECT_GT(console.createdCount, 1);
  EXPECT_GE(console.launches - launchesBefore, kTicks / 6);
  EXPECT_EQ(posix_test::OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ZombiesLeft("short-lived"), 0);
  if (!posix_test::kResidentMemoryIsMeaningful) {
    std::cout << "resident memory not compared: the sanitizer's quarantine keeps freed blocks\n";
    return;
  }
  EXPECT_LE(posix_test::ResidentKiB(), resident + kMemorySlackKiB);
}

}  // namespace
