// The watchdog protocol of a Linux launch: a launch with a hang interval gets
// a socket of its own that only the launched user may write to and
// systemd's watchdog environment; programs built for sd_notify ping it
// unchanged. Only a "WATCHDOG=1" from a process of the launch, as the
// launched user, counts: nothing another process of that user or another
// user sends does. The socket goes with the launch.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "fakes/fake_event_log.h"
#include "platform/posix/console/console_user.h"
#include "platform/posix/console/launch_environment.h"
#include "platform/posix/console/logind_console.h"
#include "platform/posix/follow/cgroup_program.h"
#include "platform/posix/follow/child_reaper.h"
#include "platform/posix/follow/watchdog_datagram.h"
#include "platform/posix/follow/watchdog_reader.h"
#include "platform/posix/follow/watchdog_socket.h"
#include "platform/posix/launch/detached_launch.h"
#include "posix/lingering_socket.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::AsksToKeepAlive;
using platform::posix::WatchdogReader;
using platform::posix::WatchdogSocket;
using posix_test::TempDir;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kHangSeconds = 10;

TEST(WatchdogMessageTest, OnlyALineWatchdog1AsksToBeKeptAlive) {
  const struct {
    const char* text;
    bool asks;
  } kCases[] = {
      {"WATCHDOG=1", true},
      {"WATCHDOG=1\n", true},
      {"READY=1\nWATCHDOG=1", true},
      {"STATUS=busy\nWATCHDOG=1\nREADY=1\n", true},
      {"", false},
      {"READY=1", false},
      {"STATUS=WATCHDOG=1", false},
      {"WATCHDOG=10", false},
      {"WATCHDOG=1 ", false},
      {" WATCHDOG=1", false},
      {"XWATCHDOG=1", false},
      {"WATCHDOG=trigger", false},
      {"WATCHDOG_USEC=1000000", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(AsksToKeepAlive(c.text), c.asks) << '"' << c.text << '"';
}

// The service's run folder as the tests lay it out: traversable by the
// launched user, like /run/vessik.
struct RunFolder : TempDir {
  RunFolder() { ::chmod(Path().c_str(), 0755); }
  std::string Sockets() const { return File("watchdog"); }
};

// A folder the launched program may write its report to.
struct Outbox : TempDir {
  Outbox() { ::chmod(Path().c_str(), 0777); }
};

gid_t GroupOf(uid_t uid) {
  const passwd* account = ::getpwuid(uid);
  return account ? account->pw_gid : static_cast<gid_t>(uid);
}

// Sends `text` to the socket at `path` from a process of its own, as `uid`,
// with a descriptor passed along when `passDescriptor`; done once the
// datagram is queued, or the send refused: whether it was sent (a send
// without descriptors is expected to go).
bool SendAs(uid_t uid, const std::string& path, const std::string& text, bool passDescriptor = false) {
  const pid_t sender = ::fork();
  if (sender == 0) {
    if (::getuid() != uid &&
        (::setgroups(0, nullptr) != 0 || ::setgid(GroupOf(uid)) != 0 || ::setuid(uid) != 0)) {
      ::_exit(126);
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    iovec data{const_cast<char*>(text.data()), text.size()};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (passDescriptor) {
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_RIGHTS;
      header->cmsg_len = CMSG_LEN(sizeof(int));
      const int passed = STDIN_FILENO;
      std::memcpy(CMSG_DATA(header), &passed, sizeof passed);
    }
    ::_exit(::sendmsg(fd, &message, 0) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(sender, &status, 0);
  const bool sent = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!passDescriptor) {
    EXPECT_TRUE(sent) << "sent to " << path;
  }
  return sent;
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The socket is the launched user's alone, mode 0600, with a name nobody can
// guess, in a folder of the service's that others may pass through but not
// list or change; it goes with its object.
TEST(WatchdogSocketTest, IsTheLaunchedUsersAloneAndGoesWithItsLaunch) {
  const RunFolder run;
  const uid_t uid = posix_test::LaunchUid();
  int error = 0;
  const auto reader = std::make_shared<WatchdogReader>();
  auto socket = WatchdogSocket::Make(run.Sockets(), uid, GroupOf(uid), reader, error);
  ASSERT_TRUE(socket) << std::strerror(error);
  auto other = WatchdogSocket::Make(run.Sockets(), uid, GroupOf(uid), reader, error);
  ASSERT_TRUE(other);
  EXPECT_NE(socket->Path(), other->Path());
  const std::string name = socket->Path().substr(run.Sockets().size() + 1);
  EXPECT_EQ(socket->Path(), run.Sockets() + "/" + name);
  EXPECT_EQ(name.size(), 32u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
  struct stat file {};
  ASSERT_EQ(::lstat(socket->Path().c_str(), &file), 0);
  EXPECT_TRUE(S_ISSOCK(file.st_mode));
  EXPECT_EQ(file.st_uid, uid);
  EXPECT_EQ(file.st_gid, GroupOf(uid));
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  struct stat folder {};
  ASSERT_EQ(::lstat(run.Sockets().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_uid, ::geteuid());
  EXPECT_EQ(folder.st_mode & 07777, 0711u);
  const std::string path = socket->Path();
  socket.reset();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
  EXPECT_TRUE(std::filesystem::exists(other->Path()));
}

// A socket bound again at its name (a restarted service's) is not removed
// when the object that bound it before goes.
TEST(WatchdogSocketTest, ASocketBoundAgainOutlivesTheOneBeforeIt) {
  const RunFolder run;
  const uid_t uid = posix_test::LaunchUid();
  int error = 0;
  const auto reader = std::make_shared<WatchdogReader>();
  auto before = WatchdogSocket::Make(run.Sockets(), uid, GroupOf(uid), reader, error);
  ASSERT_TRUE(before);
  auto again = WatchdogSocket::BindAgain(run.Sockets(), before->Name(), uid, GroupOf(uid), reader, error);
  ASSERT_TRUE(again) << std::strerror(error);
  EXPECT_EQ(again->Path(), before->Path());
  before.reset();
  ASSERT_TRUE(std::filesystem::exists(again->Path()));
  SendAs(uid, again->Path(), "WATCHDOG=1");
  EXPECT_EQ(again->TakePings([](pid_t) { return true; }), 1u);
  EXPECT_FALSE(WatchdogSocket::BindAgain(run.Sockets(), "../launches", uid, GroupOf(uid), reader, error));
}

// A folder someone else could change, or a link in its place, is no place
// for the socket.
TEST(WatchdogSocketTest, ARunFolderOthersCouldChangeIsRefused) {
  const RunFolder run;
  const uid_t uid = posix_test::LaunchUid();
  int error = 0;
  const auto reader = std::make_shared<WatchdogReader>();
  ASSERT_EQ(::mkdir(run.File("open").c_str(), 0777), 0);
  ::chmod(run.File("open").c_str(), 0777);
  EXPECT_FALSE(WatchdogSocket::Make(run.File("open"), uid, GroupOf(uid), reader, error));
  EXPECT_EQ(error, EPERM);
  ASSERT_EQ(::mkdir(run.File("real").c_str(), 0711), 0);
  ASSERT_EQ(::symlink(run.File("real").c_str(), run.File("link").c_str()), 0);
  EXPECT_FALSE(WatchdogSocket::Make(run.File("link"), uid, GroupOf(uid), reader, error));
  EXPECT_TRUE(std::filesystem::is_empty(run.File("real")));
}

// A datagram from a process `belongs` turns down counts for nothing, and so
// do one from another user and one longer than the protocol allows;
// descriptors passed along are closed.
TEST(WatchdogSocketTest, CountsOnlyPingsOfTheLaunchAsTheLaunchedUser) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "needs root to send as another user";
  const RunFolder run;
  const uid_t uid = posix_test::LaunchUid();
  int error = 0;
  const auto reader = std::make_shared<WatchdogReader>();
  auto socket = WatchdogSocket::Make(run.Sockets(), uid, GroupOf(uid), reader, error);
  ASSERT_TRUE(socket);
  std::vector<pid_t> asked;
  const auto everyone = [&](pid_t pid) {
    asked.push_back(pid);
    return true;
  };
  const auto nobody = [](pid_t) { return false; };
  SendAs(uid, socket->Path(), "WATCHDOG=1");
  SendAs(uid, socket->Path(), "READY=1\nWATCHDOG=1\n");
  SendAs(uid, socket->Path(), "READY=1");
  EXPECT_EQ(socket->TakePings(everyone), 2u);
  EXPECT_EQ(asked.size(), 2u) << "a datagram without a ping is not looked into";
  EXPECT_EQ(socket->TakePings(everyone), 0u) << "taken once";
  SendAs(uid, socket->Path(), "WATCHDOG=1");
  EXPECT_EQ(socket->TakePings(nobody), 0u);
  SendAs(0, socket->Path(), "WATCHDOG=1");
  EXPECT_EQ(socket->TakePings(everyone), 0u) << "root is not the launched user";
  std::string oversized = "WATCHDOG=1\n";
  oversized.append(5000, 'x');
  SendAs(uid, socket->Path(), oversized);
  EXPECT_EQ(socket->TakePings(everyone), 0u) << "a datagram longer than the protocol's is dropped";
  // A datagram with a descriptor is refused where the kernel can; elsewhere
  // it is no ping, and the descriptor does not stay with the service.
  const std::size_t open = OpenDescriptors();
  EXPECT_EQ(SendAs(uid, socket->Path(), "WATCHDOG=1", true), !posix_test::KernelRefusesPassedDescriptors());
  EXPECT_EQ(socket->TakePings(everyone), 0u);
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (OpenDescriptors() != open && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(OpenDescriptors(), open);
}

// The console binding with launches followed by their keepers, its records
// and sockets in folders of the test's, and a copy of the pinger the
// launched user may run.
platform::posix::ConsolePlaces PlacesIn(const RunFolder& run) {
  return {"/nonexistent-runtime", "/nonexistent-cgroup", "/proc", "/run/systemd/system", run.File("launches"),
          run.Sockets()};
}

struct Console {
  RunFolder run;
  Outbox out;
  fakes::FakeEventLog log;
  std::string pinger = run.File("pinger");
  platform::posix::LogindConsole console{log, "vessik", PlacesIn(run)};
  std::unique_ptr<platform::posix::ConsoleUser> user = posix_test::X11SessionToken();

  Console() { posix_test::CopyFile(VESSIK_WATCHDOG_PINGER, pinger, 0755); }
  // A test that failed half-way leaves no pinger running: each is killed by
  // the file it runs (the launch's keeper then goes by itself).
  ~Console() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::error_code error;
      if (std::filesystem::read_symlink(entry.path() / "exe", error).string() != pinger) continue;
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") == std::string::npos) ::kill(std::stoi(name), SIGKILL);
    }
  }

  std::unique_ptr<platform::StartedProgram> Launch(const std::string& commandLine, std::uint32_t hangSeconds,
                                                   const std::string& programFile) {
    platform::LaunchOptions options = posix_test::LinuxLaunch(commandLine, run.Path(), "Watched", programFile);
    options.hangSeconds = hangSeconds;
    platform::StartAttempt attempt = console.Launch(*user, options);
    EXPECT_TRUE(attempt.started) << attempt.osErrorText;
    return std::move(attempt.started);
  }
};

// The report the pinger writes: its "NAME=value" lines.
std::map<std::string, std::string> Report(const std::string& path) {
  std::map<std::string, std::string> values;
  std::istringstream lines(posix_test::ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// Ends the launch and waits until it has gone.
void EndLaunch(platform::StartedProgram& program) {
  program.EndAll();
  EXPECT_TRUE(posix_test::EndsWithin(program, std::chrono::seconds(20)));
}

// The program sees the watchdog's environment as sd_notify and
// sd_watchdog_enabled read it: the socket, the interval in microseconds, and
// its own pid (the keeper's child, not the keeper). Without a hang interval
// there is none of it, and no socket.
TEST(WatchdogLaunchTest, TheProgramIsGivenTheWatchdogsEnvironment) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "needs root to launch as another user";
  Console c;
  ASSERT_TRUE(c.user);
  const std::string report = c.out.File("report");
  auto program = c.Launch(c.pinger + " sd_notify 0 0 " + report, kHangSeconds, c.pinger);
  ASSERT_TRUE(program);
  ASSERT_TRUE(posix_test::WaitForFile(report));
  const auto seen = Report(report);
  const std::string socket = seen.at("NOTIFY_SOCKET");
  EXPECT_EQ(socket.rfind(c.run.Sockets() + "/", 0), 0u) << socket;
  struct stat file {};
  ASSERT_EQ(::stat(socket.c_str(), &file), 0);
  EXPECT_EQ(file.st_uid, posix_test::LaunchUid());
  EXPECT_EQ(seen.at("WATCHDOG_USEC"), "10000000");
  EXPECT_EQ(seen.at("WATCHDOG_PID"), seen.at("pid"));
  EXPECT_EQ(seen.at("WATCHDOG_PID"), std::to_string(program->FirstPid()));
  EXPECT_EQ(seen.at("enabled"), "1 10000000") << "sd_watchdog_enabled takes it as its own";
  EndLaunch(*program);
  EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket goes with its launch";

  const std::string plain = c.out.File("plain");
  auto without = c.Launch(c.pinger + " sd_notify 0 0 " + plain, 0, c.pinger);
  ASSERT_TRUE(without);
  ASSERT_TRUE(posix_test::WaitForFile(plain));
  EXPECT_EQ(Report(plain).at("NOTIFY_SOCKET"), "");
  EXPECT_EQ(Report(plain).at("WATCHDOG_PID"), "");
  EXPECT_EQ(without->TakeWatchdogPings(), 0u);
  EndLaunch(*without);
  EXPECT_TRUE(std::filesystem::is_empty(c.run.Sockets()));
}

// Where no socket can be made, the program runs all the same, without the
// watchdog's environment.
TEST(WatchdogLaunchTest, WithoutASocketTheProgramRunsWithoutTheWatchdog) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "needs root to launch as another user";
  Console c;
  ASSERT_TRUE(c.user);
  ASSERT_EQ(::mkdir(c.run.File("elsewhere").c_str(), 0711), 0);
  ASSERT_EQ(::symlink(c.run.File("elsewhere").c_str(), c.run.Sockets().c_str()), 0);
  const std::string report = c.out.File("report");
  auto program = c.Launch(c.pinger + " sd_notify 3 0 " + report, kHangSeconds, c.pinger);
  ASSERT_TRUE(program);
  ASSERT_TRUE(posix_test::WaitForFile(report));
  EXPECT_EQ(Report(report).at("NOTIFY_SOCKET"), "");
  EXPECT_EQ(program->TakeWatchdogPings(), 0u);
  EndLaunch(*program);
}

// Sums the launch's pings until `expected` have come, or a generous while
// has passed.
std::uint32_t PingsUpTo(platform::StartedProgram& program, std::uint32_t expected) {
  std::uint32_t pings = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (pings < expected && Clock::now() < deadline) {
    pings += program.TakeWatchdogPings();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pings;
}

struct PingCase {
  const char* name;
  // The command line, with the pinger's path and the report's path as %p
  // and %r; the pinger is what the launch runs unless a shell starts it.
  std::string commandLine;
  bool viaShell;
  // Pings sent from outside the launch once it reported: as the launched
  // user, or as root.
  int fromSameUser;
  int fromRoot;
  std::uint32_t counted;
};

void PrintTo(const PingCase& c, std::ostream* out) { *out << c.name; }

class WatchdogPingTest : public testing::TestWithParam<PingCase> {};

std::string Filled(std::string text, const std::string& pinger, const std::string& report) {
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%p", pinger}, {"%r", report}}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

TEST_P(WatchdogPingTest, CountsThePingsOfTheLaunchAlone) {
  const PingCase& p = GetParam();
  if (!posix_test::IsRoot()) GTEST_SKIP() << "needs root to launch as another user";
  Console c;
  ASSERT_TRUE(c.user);
  const std::string report = c.out.File("report");
  auto program = c.Launch(Filled(p.commandLine, c.pinger, report), kHangSeconds, p.viaShell ? "/bin/sh" : c.pinger);
  ASSERT_TRUE(program);
  ASSERT_TRUE(posix_test::WaitForFile(report));
  const std::string socket = Report(report).at("NOTIFY_SOCKET");
  for (int i = 0; i < p.fromSameUser; ++i) SendAs(posix_test::LaunchUid(), socket, "WATCHDOG=1");
  for (int i = 0; i < p.fromRoot; ++i) SendAs(0, socket, "WATCHDOG=1");
  const std::uint32_t pings = PingsUpTo(*program, p.counted);
  EXPECT_EQ(pings + program->TakeWatchdogPings(), p.counted);
  EndLaunch(*program);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchdogPingTest,
    testing::Values(PingCase{"TheProgramThroughSdNotify", "%p sd_notify 5 20 %r", false, 0, 0, 5},
                    PingCase{"TheProgramsOwnDatagrams", "%p datagram 5 20 %r", false, 0, 0, 5},
                    PingCase{"AHelperTheProgramStarted", "/bin/sh -c '%p sd_notify 4 20 %r & wait'", true, 0, 0, 4},
                    PingCase{"NotificationsThatAreNoPings", "%p ready 5 20 %r", false, 0, 0, 0},
                    PingCase{"TheSameUserOutsideTheLaunch", "%p sd_notify 0 0 %r", false, 3, 0, 0},
                    PingCase{"RootOutsideTheLaunch", "%p sd_notify 0 0 %r", false, 0, 3, 0},
                    PingCase{"TheLaunchAmongOthers", "%p datagram 2 20 %r", false, 2, 2, 2}),
    [](const testing::TestParamInfo<PingCase>& c) { return std::string(c.param.name); });

// True once the pinger's report says it has sent all its pings; false when
// that never comes within a generous while.
bool SentAll(const std::string& report, long pings) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    if (Report(report)["sent"] == std::to_string(pings)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A program that pings far more often than checks come never waits in
// sd_notify for the next one (the socket's queue holds a handful of
// datagrams, and sd_notify's send waits while it is full): nothing takes the
// pings until it has sent them all, and then every one counts.
TEST(WatchdogLaunchTest, AProgramPingingAtFullSpeedNeverWaitsForACheck) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "needs root to launch as another user";
  Console c;
  ASSERT_TRUE(c.user);
  const std::string report = c.out.File("report");
  auto program = c.Launch(c.pinger + " sd_notify 200 0 " + report, kHangSeconds, c.pinger);
  ASSERT_TRUE(program);
  EXPECT_TRUE(SentAll(report, 200)) << "the pinger was held up in sd_notify";
  // Read at the socket's pace, the last of them a take or two later.
  std::uint32_t pings = 0;
  for (const auto deadline = Clock::now() + std::chrono::seconds(30); pings < 200 && Clock::now() < deadline;) {
    pings += program->TakeWatchdogPings();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(pings, 200u);
  EndLaunch(*program);
}

// In a cgroup of its own the program runs as the launch's first process
// itself: its pid is the watchdog's, and its pings count while its cgroup
// holds it.
TEST(WatchdogLaunchTest, InACgroupTheFirstProcessIsTheWatchdogsPid) {
  posix_test::TestCgroup cgroup;
  if (!cgroup.Usable()) GTEST_SKIP() << "needs root and a unified cgroup hierarchy to write";
  const RunFolder run;
  const Outbox out;
  const std::string pinger = run.File("pinger");
  posix_test::CopyFile(VESSIK_WATCHDOG_PINGER, pinger, 0755);
  const uid_t uid = posix_test::LaunchUid();
  int error = 0;
  const auto reader = std::make_shared<WatchdogReader>();
  auto socket = WatchdogSocket::Make(run.Sockets(), uid, GroupOf(uid), reader, error);
  ASSERT_TRUE(socket);
  platform::posix::DetachedLaunch launch;
  const std::string report = out.File("report");
  launch.argv = {"pinger", "sd_notify", "3", "20", report};
  launch.program = pinger;
  platform::posix::AddWatchdogEnvironment(launch.environment, socket->Path(), kHangSeconds);
  launch.tellsWatchdogPid = true;
  launch.uid = uid;
  launch.gid = GroupOf(uid);
  launch.groups = {launch.gid};
  platform::posix::LaunchResult result = LaunchDetached(launch, [&](pid_t pid) {
    EXPECT_TRUE(cgroup.Place(pid));
    return platform::posix::Following::ByCgroup;
  });
  ASSERT_EQ(result.error, 0);
  const pid_t first = result.pid;
  platform::posix::CgroupProgram program(
      cgroup.UnifiedRoot(), cgroup.Path(),
      std::make_unique<platform::posix::OwnChild>(std::move(result.pidfd), result.pid,
                                                  std::make_shared<platform::posix::ChildReaper>()),
      false);
  program.KeepWatchdog(std::move(socket));
  ASSERT_TRUE(posix_test::WaitForFile(report));
  EXPECT_EQ(Report(report).at("WATCHDOG_PID"), std::to_string(first));
  EXPECT_EQ(Report(report).at("enabled"), "1 10000000");
  EXPECT_EQ(PingsUpTo(program, 3), 3u);
  const std::string path = Report(report).at("NOTIFY_SOCKET");
  EndLaunch(program);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A service that stops lets go of its launches' sockets; started again, it
// binds a launch's socket again at the name its record keeps, so the
// program's pings count again without the program knowing. A program that
// only looks (the check) changes nothing; a recorded launch that has ended
// since leaves no socket behind.
TEST(WatchdogLaunchTest, ARestartedServiceBindsTheSocketAgain) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "needs root to launch as another user";
  Console c;
  ASSERT_TRUE(c.user);
  const std::string report = c.out.File("report");
  auto first = c.Launch(c.pinger + " sd_notify -1 100 " + report, kHangSeconds, c.pinger);
  ASSERT_TRUE(first);
  ASSERT_TRUE(posix_test::WaitForFile(report));
  const std::string socket = Report(report).at("NOTIFY_SOCKET");
  ASSERT_GT(PingsUpTo(*first, 2), 0u);
  first.reset();  // the service stops
  EXPECT_FALSE(std::filesystem::exists(socket));

  fakes::FakeEventLog log;
  using platform::posix::Finding;
  platform::posix::LogindConsole looking(log, "vessik-check", PlacesIn(c.run), Finding::LooksOnly);
  ASSERT_TRUE(looking.FindStarted("Watched"));
  EXPECT_FALSE(std::filesystem::exists(socket)) << "looking binds nothing";

  platform::posix::LogindConsole restarted(log, "vessik", PlacesIn(c.run), Finding::TakesOver);
  auto found = restarted.FindStarted("Watched");
  ASSERT_TRUE(found);
  struct stat bound {};
  ASSERT_EQ(::stat(socket.c_str(), &bound), 0);
  EXPECT_TRUE(S_ISSOCK(bound.st_mode));
  EXPECT_EQ(bound.st_uid, posix_test::LaunchUid());
  EXPECT_EQ(bound.st_mode & 07777, 0600u);
  EXPECT_EQ(PingsUpTo(*found, 3), 3u) << "the program's pings count again";

  ASSERT_TRUE(looking.FindStarted("Watched"));
  struct stat still {};
  ASSERT_EQ(::stat(socket.c_str(), &still), 0);
  EXPECT_EQ(still.st_ino, bound.st_ino) << "the check leaves the service's socket alone";
  EXPECT_EQ(PingsUpTo(*found, 3), 3u);

  EndLaunch(*found);
  EXPECT_FALSE(std::filesystem::exists(socket));
  // What a service that crashed would have left: the socket file, and the
  // record of a launch that has ended since.
  const int left = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(left);
  ASSERT_TRUE(std::filesystem::exists(socket));
  EXPECT_FALSE(platform::posix::LogindConsole(log, "vessik", PlacesIn(c.run), Finding::TakesOver).FindStarted("Watched"));
  EXPECT_FALSE(std::filesystem::exists(socket)) << "an ended launch's socket is removed";
}

}  // namespace
