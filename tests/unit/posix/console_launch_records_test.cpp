// A launch through the real console binding, followed by its keeper (no
// cgroups here): recorded for a restarted service while it lives, taken over
// by one, and ended at once when its launcher fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "fakes/fake_event_log.h"
#include "platform/posix/console/console_user.h"
#include "platform/posix/console/logind_console.h"
#include "platform/posix/follow/launch_records.h"
#include "posix/posix_test_support.h"

namespace {

using platform::LaunchOptions;
using platform::posix::ConsoleUser;
using platform::posix::LogindConsole;
using posix_test::TempDir;
using posix_test::EndsWithin;

// No runtime folders or cgroups, and launch records in `records`.
platform::posix::ConsolePlaces PlacesWith(const TempDir& records) {
  return {"/nonexistent-runtime", "/nonexistent-cgroup", "/proc", "/run/systemd/system", records.File("launches")};
}

// A folder the launched user may write its findings to.
struct Outbox : TempDir {
  Outbox() { ::chmod(Path().c_str(), 0777); }
};

// A launch is recorded while it lives, under its entry's name, with its
// keeper, its first process and the session it went into; a restarted
// service (another binding over the same records) takes it over; the
// record goes when the launch ends. The keeper says whose it is.
TEST(LogindConsoleTest, ALaunchIsRecordedUntilItEndsAndARestartedServiceTakesItOver) {
  fakes::FakeEventLog log;
  const TempDir records;
  LogindConsole console(log, "vessik", PlacesWith(records));
  std::unique_ptr<ConsoleUser> user = posix_test::X11SessionToken();
  ASSERT_TRUE(user);
  platform::StartAttempt attempt =
      console.Launch(*user, posix_test::LinuxLaunch("/bin/sleep 3", std::nullopt, "Panel", "/bin/sleep"));
  ASSERT_TRUE(attempt.started);
  const platform::posix::LaunchRecords written(records.File("launches"));
  const auto record = written.Read("Panel");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->mode, platform::posix::LaunchRecord::Mode::Keeper);
  EXPECT_EQ(record->session, "c7");
  EXPECT_EQ(static_cast<std::uint32_t>(record->first.pid), attempt.started->FirstPid());
  EXPECT_FALSE(record->handedOver);
  const std::string cmdline = posix_test::ReadFile("/proc/" + std::to_string(record->keeper.pid) + "/cmdline");
  EXPECT_EQ(cmdline.substr(0, cmdline.find('\0')), "vessik-keeper [Panel]");

  // Whom it runs as: as started, as recorded, and, for a record of an
  // older form that names no user, as its first process runs.
  const platform::SessionUser runsAs{std::to_string(user->uid), "c7"};
  EXPECT_EQ(attempt.started->RunsAs(), runsAs);
  EXPECT_EQ(record->uid, user->uid);
  LogindConsole restarted(log, "vessik", PlacesWith(records));
  const auto found = restarted.FindStarted("Panel");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->RunsAs(), runsAs);
  EXPECT_FALSE(restarted.FindStarted("Other"));
  platform::posix::LaunchRecord older = *record;
  older.uid.reset();
  const platform::posix::LaunchRecords olderRecords(records.File("older"));
  ASSERT_TRUE(olderRecords.Write("Panel", older));
  platform::posix::ConsolePlaces olderPlaces = PlacesWith(records);
  olderPlaces.launchRecords = records.File("older");
  const auto foundOlder = LogindConsole(log, "vessik", olderPlaces).FindStarted("Panel");
  ASSERT_TRUE(foundOlder);
  EXPECT_EQ(foundOlder->RunsAs(), runsAs);

  ASSERT_TRUE(EndsWithin(*attempt.started, std::chrono::seconds(20)));
  EXPECT_EQ(attempt.started->End().how, platform::LaunchEnd::How::Exited);
  EXPECT_EQ(attempt.started->End().code, 0u);
  EXPECT_FALSE(written.Read("Panel")) << "the record goes with the launch";
  EXPECT_FALSE(restarted.FindStarted("Panel"));
}

// A launcher that starts its program and exits 1 has not handed over: the
// launch ends at once, says what it left, and what it left runs on, no
// longer held by a keeper of the service.
TEST(LogindConsoleTest, ALauncherThatFailsEndsItsLaunchAtOnce) {
  Outbox out;
  fakes::FakeEventLog log;
  const TempDir records;
  LogindConsole console(log, "vessik", PlacesWith(records));
  std::unique_ptr<ConsoleUser> user = posix_test::X11SessionToken();
  ASSERT_TRUE(user);
  const std::string line = "/bin/sh -c 'sleep 30 & echo $! > " + out.File("l.tmp") + "; mv " + out.File("l.tmp") +
                           " " + out.File("left") + "; exit 1'";
  platform::StartAttempt attempt = console.Launch(*user, posix_test::LinuxLaunch(line, out.Path(), "Launcher", "/bin/sh"));
  ASSERT_TRUE(attempt.started);
  ASSERT_TRUE(posix_test::WaitForFile(out.File("left")));
  ASSERT_TRUE(EndsWithin(*attempt.started, std::chrono::seconds(20)));
  EXPECT_EQ(attempt.started->End().how, platform::LaunchEnd::How::Exited);
  EXPECT_EQ(attempt.started->End().code, 1u);
  EXPECT_EQ(attempt.started->End().leftBehind, 1u);
  const std::string left = posix_test::ReadFile(out.File("left"));
  const pid_t leftover = std::stoi(left);
  EXPECT_EQ(::kill(leftover, 0), 0) << "what it left runs on";
  EXPECT_FALSE(platform::posix::LaunchRecords(records.File("launches")).Read("Launcher"));
  ::kill(leftover, SIGKILL);
}

}  // namespace
