// Programs that speak the watchdog protocol, with HangSeconds=10, each launch
// in a cgroup of its own and, on a machine without cgroups, followed by its
// keeper: one that pings for ten seconds and then stops (still running) is
// ended whole and started again, with one error entry and one hang counted;
// one that goes on pinging is never ended; one that pinged once is ended
// although a process outside its launch goes on sending pings to its socket.
// A restarted service takes a launch over with its watchdog socket: the
// program's pings count again, and when they stop it is ended as before.
// A process of the launched user that keeps passing a descriptor whose
// close never returns to a launch's socket holds up no check, and the
// service still stops on SIGTERM.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"
#include "posix/lingering_socket.h"

namespace e2e {
namespace {

enum class Tracking { Cgroups, Keeper };

constexpr char kStatusPath[] = "/run/vessik/status.json";

// "NAME=value" lines of a file.
std::map<std::string, std::string> Values(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The entry's "hangs" in the status file; -1 when it does not say.
long long HangsOf(const std::string& status, const std::string& entry) {
  const std::size_t at = status.find("{\"name\":\"" + entry + "\"");
  const std::size_t hangs = at == std::string::npos ? at : status.find("\"hangs\":", at);
  if (hangs == std::string::npos) return -1;
  return std::stoll(status.substr(hangs + 8));
}

bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  return !text.empty() && text.find(") Z ") == std::string::npos;
}

// A ping to the socket at `path` from a process of its own, as nobody: a
// process of the launched user outside the launch.
void PingFromOutside(const std::string& path) {
  const passwd* nobody = ::getpwnam("nobody");
  const pid_t sender = ::fork();
  if (sender == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(126);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    const char ping[] = "WATCHDOG=1";
    ::_exit(::sendto(fd, ping, sizeof ping - 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address),
                     sizeof address) == sizeof ping - 1
                ? 0
                : 1);
  }
  ::waitpid(sender, nullptr, 0);
}

// A process as nobody (the launched user) that passes `passed` with
// "WATCHDOG=1" to the socket at `path` over and over, until it is killed.
pid_t PassOnAndOn(const std::string& path, int passed) {
  const passwd* nobody = ::getpwnam("nobody");
  const pid_t sender = ::fork();
  if (sender == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(126);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    for (;;) {
      posix_test::SendWithDescriptors(fd, path, "WATCHDOG=1", passed, 1);
      ::usleep(50000);
    }
  }
  return sender;
}

class Hangs : public LinuxServiceTest, public testing::WithParamInterface<Tracking> {
 protected:
  std::string Out() const { return ProgramFolder() + "/../out"; }

  // A copy of the pinger named `name` and the entry that runs it with
  // `arguments` and HangSeconds=10; each run reports to out/<name>-<pid>.
  std::string Entry(const std::string& name, const std::string& arguments) const {
    const std::string path = ProgramFolder() + "/" + name;
    std::filesystem::copy_file(VESSIK_WATCHDOG_PINGER, path);
    ::chmod(path.c_str(), 0755);
    return "[" + name + "]\nexe=" + path + " " + arguments + " " + Out() + "/" + name + "-\nHangSeconds=10\n";
  }

  // The runs of `name` so far, oldest first: their reports.
  std::vector<std::map<std::string, std::string>> Runs(const std::string& name) const {
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(Out())) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(name + "-", 0) == 0 && !file.ends_with(".tmp")) {
        files.emplace_back(entry.last_write_time(), entry.path().string());
      }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::map<std::string, std::string>> runs;
    for (const auto& file : files) runs.push_back(Values(file.second));
    return runs;
  }

  // Collects the log entries that came so far.
  void CollectLog() {
    for (std::string entry = NextSyslog(Span(0)); !entry.empty(); entry = NextSyslog(Span(0))) log_.push_back(entry);
  }

  std::size_t LogEntriesWith(const std::string& text) const {
    return static_cast<std::size_t>(
        std::count_if(log_.begin(), log_.end(), [&](const std::string& e) { return e.find(text) != std::string::npos; }));
  }

  // Once the entry's second launch has reported: the first, whose report is
  // `first`, was ended whole with its socket, one hang counted and one error
  // entry written.
  void ExpectEndedOnceAndStartedAgain(const std::string& entry, const std::map<std::string, std::string>& first) {
    EXPECT_FALSE(Running(std::stoi(first.at("pid")))) << entry;
    EXPECT_FALSE(std::filesystem::exists(first.at("NOTIFY_SOCKET"))) << entry << ": its socket went with it";
    const auto second = Runs(entry).back();
    EXPECT_NE(second.at("pid"), first.at("pid")) << entry;
    EXPECT_NE(second.at("NOTIFY_SOCKET"), first.at("NOTIFY_SOCKET")) << entry;
    const std::string status = ReadAll(kStatusPath);
    EXPECT_EQ(HangsOf(status, entry), 1) << status;
    const std::string said = "The program of [" + entry + "] did not respond for 10 seconds and was ended.";
    EXPECT_EQ(LogEntriesWith(said), 1u) << entry;
    for (const std::string& logged : log_) {
      if (logged.find(said) != std::string::npos) {
        EXPECT_EQ(logged.rfind("<27>", 0), 0u) << logged;  // daemon facility, error level
      }
    }
  }

 private:
  std::vector<std::string> log_;
};

TEST_P(Hangs, AProgramWhosePingsStopIsEndedAndStartedAgain) {
  if (GetParam() == Tracking::Keeper) HideCgroups();
  CaptureSyslog();
  WriteConfig("[OPTIONS]\nStartDelay=0\n" + Entry("Stops", "sd_notify 10 1000") + Entry("Goes", "datagram -1 1000") +
              Entry("Outside", "sd_notify 1 0"));
  StartService();
  if (GetParam() == Tracking::Cgroups && !ServiceHasCgroup()) GTEST_SKIP() << "no writable unified cgroup hierarchy here";

  // The first launches come on the sixth check.
  ASSERT_TRUE(WaitUntil([&] { return Runs("Stops").size() == 1 && Runs("Goes").size() == 1 && Runs("Outside").size() == 1; },
                        Ticks(18)));
  const auto goesStarted = Clock::now();
  const auto stops = Runs("Stops").front(), goes = Runs("Goes").front(), outside = Runs("Outside").front();
  EXPECT_EQ(stops.at("WATCHDOG_USEC"), "10000000");
  EXPECT_EQ(stops.at("enabled"), "1 10000000") << "the program takes the watchdog as its own";
  const std::string outsideSocket = outside.at("NOTIFY_SOCKET");
  ASSERT_FALSE(outsideSocket.empty());

  // A ping, ten seconds of silence while a process of the same user outside
  // the launch pings its socket on and on, a check or two to end it, and the
  // next check starts it again.
  ASSERT_TRUE(WaitUntil(
      [&] {
        CollectLog();
        if (Runs("Outside").size() == 1) PingFromOutside(outsideSocket);
        return Runs("Outside").size() == 2;
      },
      Ticks(10 + 6)));
  ExpectEndedOnceAndStartedAgain("Outside", outside);

  // Ten seconds of pings, ten of silence, and the same.
  ASSERT_TRUE(WaitUntil(
      [&] {
        CollectLog();
        return Runs("Stops").size() == 2;
      },
      Ticks(10 + 10 + 6)));
  ExpectEndedOnceAndStartedAgain("Stops", stops);

  // The one that goes on pinging runs on, forty checks after its start.
  ASSERT_TRUE(WaitUntil(
      [&] {
        CollectLog();
        return Since(goesStarted) >= Ticks(40);
      },
      Ticks(45)));
  EXPECT_EQ(Runs("Goes").size(), 1u);
  EXPECT_TRUE(Running(std::stoi(goes.at("pid"))));
  const std::string status = ReadAll(kStatusPath);
  EXPECT_EQ(HangsOf(status, "Goes"), 0) << status;
  EXPECT_EQ(LogEntriesWith("The program of [Goes] did not respond"), 0u);
}

TEST_P(Hangs, ARestartedServiceGoesOnJudgingTheWatchdog) {
  if (GetParam() == Tracking::Keeper) HideCgroups();
  CaptureSyslog();
  WriteConfig("[OPTIONS]\nStartDelay=0\n" + Entry("Pinger", "sd_notify 20 1000"));
  StartService();
  if (GetParam() == Tracking::Cgroups && !ServiceHasCgroup()) GTEST_SKIP() << "no writable unified cgroup hierarchy here";
  ASSERT_TRUE(WaitUntil([&] { return Runs("Pinger").size() == 1; }, Ticks(18)));
  const auto first = Runs("Pinger").front();
  std::this_thread::sleep_for(Ticks(3));
  Signal(SIGTERM);
  ASSERT_EQ(WaitForExit(Seconds(60)), 0);
  StartService();

  // Twenty seconds of pings, the last of them to the restarted service, ten
  // of silence, and the restarted service ends it and starts it again.
  ASSERT_TRUE(WaitUntil(
      [&] {
        CollectLog();
        return Runs("Pinger").size() == 2;
      },
      Ticks(20 + 10 + 6)));
  ExpectEndedOnceAndStartedAgain("Pinger", first);
}

TEST_P(Hangs, ADescriptorPassedToAWatchdogSocketHoldsUpNoCheck) {
  if (GetParam() == Tracking::Keeper) HideCgroups();
  CaptureSyslog();
  WriteConfig("[OPTIONS]\nStartDelay=0\n" + Entry("Goes", "datagram -1 1000") + Entry("Once", "sd_notify 1 0"));
  StartService();
  if (GetParam() == Tracking::Cgroups && !ServiceHasCgroup()) GTEST_SKIP() << "no writable unified cgroup hierarchy here";
  ASSERT_TRUE(WaitUntil([&] { return Runs("Goes").size() == 1 && Runs("Once").size() == 1; }, Ticks(18)));
  const auto goes = Runs("Goes").front(), once = Runs("Once").front();

  // The sender holds the lingering end alone: wherever the service takes
  // it, its close there is the last.
  posix_test::LingeringSocket lingering;
  ASSERT_TRUE(lingering.Made());
  pid_t sender = -1;
  {
    const platform::posix::ScopedFd end = lingering.TakeEnd();
    sender = PassOnAndOn(goes.at("NOTIFY_SOCKET"), end.Get());
  }

  // The checks go on: the one that pinged once is ended and started again,
  // the one that goes on pinging runs on.
  const bool endedAgain = WaitUntil(
      [&] {
        CollectLog();
        return Runs("Once").size() == 2;
      },
      Ticks(10 + 10));
  EXPECT_TRUE(endedAgain);
  if (endedAgain) ExpectEndedOnceAndStartedAgain("Once", once);
  EXPECT_EQ(Runs("Goes").size(), 1u);
  EXPECT_TRUE(Running(std::stoi(goes.at("pid"))));
  Signal(SIGTERM);
  EXPECT_EQ(WaitForExit(Seconds(60)), 0) << "the service did not stop";
  ::kill(sender, SIGKILL);
  ::waitpid(sender, nullptr, 0);
}

std::string TrackingName(const testing::TestParamInfo<Tracking>& tracking) {
  return tracking.param == Tracking::Cgroups ? "Cgroups" : "Keeper";
}

INSTANTIATE_TEST_SUITE_P(Launches, Hangs, testing::Values(Tracking::Cgroups, Tracking::Keeper), &TrackingName);

}  // namespace
}  // namespace e2e
