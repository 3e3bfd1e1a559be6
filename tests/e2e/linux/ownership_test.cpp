// Whose process it is, in one service, with each launch in a cgroup of its
// own and, on a machine without cgroups, followed by its keeper: a program
// that starts a helper and crashes comes back 25 to 30 seconds later; two
// entries for one file with different arguments each come back on their own;
// a launcher that starts a daemon in a session of its own and exits is
// started once; another user's process whose image only reads as the
// watched path " (deleted)" stops no launch; and a restarted service starts
// neither a running script nor a running daemon again.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::size_t LineCount(const std::string& path) {
  std::ifstream in(path);
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

long long SecondsSince(Clock::time_point then) {
  return std::chrono::duration_cast<Seconds>(Clock::now() - then).count();
}

class Ownership : public LinuxServiceTest, public testing::WithParamInterface<Tracking> {
 protected:
  std::string Out() const { return ProgramFolder() + "/../out"; }

  // Records of the recorder copy `name` started with `args`.
  std::vector<Record> RecordsOf(const std::string& name, const std::string& args = "") const {
    std::vector<Record> found;
    for (const Record& record : Records()) {
      const std::string exe = record.values.at("exe");
      if (exe.substr(exe.rfind('/') + 1) == name && record.values.at("args") == args) found.push_back(record);
    }
    return found;
  }

  // Waits until `done` holds; false after `bound`.
  template <typename Done>
  static bool WaitUntil(Done done, Seconds bound) {
    const auto deadline = Clock::now() + bound;
    while (!done()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return true;
  }

  // Another user, in a user and mount namespace of their own, runs a copy of
  // sleep from a tmpfs over the program folder, named "<watched> (deleted)":
  // its image reads as the watched path, deleted.
  pid_t StartDecoy(const std::string& watched) const {
    const passwd* nobody = ::getpwnam("nobody");
    const std::string folder = ProgramFolder();
    const std::string script = "mount -t tmpfs decoy \"$0\" && cp /bin/sleep \"$1 (deleted)\" && exec \"$1 (deleted)\" 600";
    const pid_t decoy = ::fork();
    if (decoy == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(126);
      ::execl("/usr/bin/unshare", "unshare", "-Urm", "/bin/sh", "-c", script.c_str(), folder.c_str(),
              watched.c_str(), nullptr);
      ::_exit(127);
    }
    std::error_code error;
    const std::string exe = "/proc/" + std::to_string(decoy) + "/exe";
    WaitUntil([&] { return std::filesystem::read_symlink(exe, error).string() == watched + " (deleted)"; },
              Seconds(20));
    return decoy;
  }
};

TEST_P(Ownership, EachLaunchIsItsEntrysAndEndsWithItsFirstProcess) {
  const bool cgroups = GetParam() == Tracking::Cgroups;
  if (!cgroups) HideCgroups();
  const std::string viewer = InstallRecorder("viewer");
  InstallRecorder("helper");
  InstallRecorder("daemon");
  const std::string watched = InstallRecorder("watched");
  const std::string bin = ProgramFolder();
  // It runs past a check before it crashes: a program counts as back only
  // once a check has seen it.
  WriteScript(bin + "/crasher.sh",
              "echo $$ >> \"$out/crasher.starts\"\n\"$(dirname \"$0\")/helper\" &\nsleep 8\n"
              "echo $$ >> \"$out/crasher.crashes\"\nkill -SEGV $$\n");
  WriteScript(bin + "/launcher.sh",
              "echo $$ >> \"$out/launcher.starts\"\nsetsid \"$(dirname \"$0\")/daemon\" &\nexit 0\n");
  WriteScript(bin + "/loop.sh", "echo $$ >> \"$out/script.starts\"\nwhile :; do sleep 1; done\n");
  const pid_t decoy = StartDecoy(watched);
  WriteConfig("[OPTIONS]\nStartDelay=0\n[Crasher]\nexe=" + bin + "/crasher.sh\n[View1]\nexe=" + viewer +
              " 1\n[View2]\nexe=" + viewer + " 2\n[Launcher]\nexe=" + bin + "/launcher.sh\n[Script]\nexe=" +
              bin + "/loop.sh\n[Watched]\nexe=" + watched + "\n");
  StartService();
  if (cgroups && !ServiceHasCgroup()) GTEST_SKIP() << "no writable unified cgroup hierarchy here";

  ASSERT_TRUE(WaitUntil([&] { return LineCount(Out() + "/crasher.starts") >= 1; }, kLaunchWait));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return RecordsOf("viewer", "1").size() == 1 && RecordsOf("viewer", "2").size() == 1 &&
               RecordsOf("helper").size() >= 1 && RecordsOf("watched").size() == 1 &&
               LineCount(Out() + "/script.starts") == 1 && LineCount(Out() + "/launcher.starts") == 1;
      },
      Seconds(30)));
  EXPECT_EQ(RecordsOf("watched").size(), 1u) << "the decoy stopped no launch";
  ASSERT_TRUE(WaitUntil([&] { return LineCount(Out() + "/crasher.crashes") >= 1; }, Seconds(20)));
  const auto crashed = Clock::now();
  std::this_thread::sleep_for(Seconds(6));  // a check sees the viewers running
  const auto viewerKilled = Clock::now();
  ASSERT_EQ(::kill(std::stoi(RecordsOf("viewer", "1").front().values["pid"]), SIGKILL), 0);

  // The crash ends the launch although the helper runs on.
  ASSERT_TRUE(WaitUntil([&] { return LineCount(Out() + "/crasher.starts") >= 2; }, kLaunchWait));
  const long long crashDelay = SecondsSince(crashed);
  ASSERT_TRUE(WaitUntil([&] { return RecordsOf("viewer", "1").size() == 2; }, kLaunchWait));
  const long long viewerDelay = SecondsSince(viewerKilled);
  std::printf("crasher started again %lld s after its crash, viewer 1 %lld s after its kill\n", crashDelay,
              viewerDelay);
  EXPECT_GE(crashDelay, 20);
  EXPECT_LE(crashDelay, 45);
  EXPECT_GE(viewerDelay, 20);
  EXPECT_LE(viewerDelay, 45);
  EXPECT_EQ(RecordsOf("viewer", "2").size(), 1u) << "the other entry's instance runs on";
  EXPECT_EQ(LineCount(Out() + "/script.starts"), 1u);
  EXPECT_EQ(RecordsOf("watched").size(), 1u);
  ::kill(decoy, SIGKILL);
  ::waitpid(decoy, nullptr, 0);
  // A daemon that left the launcher's session stays the launch's: in its
  // cgroup, or reparented to the launch's keeper.
  EXPECT_EQ(LineCount(Out() + "/launcher.starts"), 1u);
  EXPECT_EQ(RecordsOf("daemon").size(), 1u);

  // A restarted service finds the script's and the daemon's launches again
  // (their cgroups, or their keepers from the service's records).
  Signal(SIGTERM);
  ASSERT_EQ(WaitForExit(Seconds(60)), 0);
  StartService();
  std::this_thread::sleep_for(Seconds(45));  // past the sixth tick
  EXPECT_EQ(LineCount(Out() + "/script.starts"), 1u);
  EXPECT_EQ(RecordsOf("viewer", "2").size(), 1u);
  EXPECT_EQ(LineCount(Out() + "/launcher.starts"), 1u);
  EXPECT_EQ(RecordsOf("daemon").size(), 1u);
}

std::string TrackingName(const testing::TestParamInfo<Tracking>& tracking) {
  return tracking.param == Tracking::Cgroups ? "Cgroups" : "Keeper";
}

INSTANTIATE_TEST_SUITE_P(Launches, Ownership, testing::Values(Tracking::Cgroups, Tracking::Keeper),
                         &TrackingName);

}  // namespace
}  // namespace e2e
