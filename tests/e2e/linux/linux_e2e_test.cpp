// The real vessik as systemd would run it, against fixtures: it launches the
// watched program as the console user, relaunches it when killed, waits
// through a login screen, absorbs a program that cannot be executed, obeys
// the control signals, installs and removes its unit, and ignores a
// configuration that others could have written.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// Generous: the first launch comes on the sixth tick, a relaunch five to six
// ticks after the program went away.
constexpr Span kLaunchWait = Ticks(18);

std::string Config(const std::string& programs) {
  return "[OPTIONS]\nStartDelay=0\n" + programs;
}

std::set<std::string> Set(const std::vector<std::string>& items) {
  return {items.begin(), items.end()};
}

class Service : public LinuxServiceTest {};

TEST_F(Service, LaunchesTheProgramAsTheConsoleUserWithAFreshEnvironment) {
  std::string recorder = InstallRecorder("vessik-recorder");
  WriteConfig(Config("[Recorder]\nexe=" + recorder + "\n"));
  StartService();
  ASSERT_TRUE(WaitForRecords(1, kLaunchWait));
  Record record = Records().front();
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  std::string uid = std::to_string(nobody->pw_uid), gid = std::to_string(nobody->pw_gid);
  EXPECT_EQ(record.values["exe"], recorder);
  EXPECT_EQ(record.values["uid"], uid + " " + uid);
  EXPECT_EQ(record.values["gid"], gid + " " + gid);
  EXPECT_EQ(record.values["groups"], gid);
  EXPECT_EQ(record.values["cwd"], ProgramFolder());
  EXPECT_EQ(record.values["sid"], record.values["pid"]);
  EXPECT_EQ(record.values["regain"], "no");
  EXPECT_EQ(Set(record.env),
            (std::set<std::string>{"HOME=" + std::string(nobody->pw_dir), "USER=nobody",
                                   "LOGNAME=nobody", "SHELL=" + std::string(nobody->pw_shell),
                                   "PATH=/usr/local/bin:/usr/bin:/bin",
                                   "XDG_RUNTIME_DIR=/run/user/" + uid, "XDG_SESSION_ID=c1",
                                   "XDG_SESSION_TYPE=x11", "XDG_SESSION_CLASS=user",
                                   "XDG_SEAT=seat0", "DISPLAY=:0",
                                   "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/" + uid + "/bus"}));
}

// The release build, at its own five-second tick: the one test that holds the
// relaunch window in seconds.
TEST_F(Service, ReleaseBuildRelaunchesAKilledProgram25To30SecondsLater) {
  std::string recorder = InstallRecorder("vessik-recorder");
  WriteConfig(Config("[Recorder]\nexe=" + recorder + "\n"));
  StartService(VESSIK_RELEASE_BINARY);
  ASSERT_TRUE(WaitForRecords(1, Seconds(90)));
  // Seen running on later ticks, it is not launched a second time.
  std::this_thread::sleep_for(Seconds(12));
  ASSERT_EQ(Records().size(), 1u);
  pid_t first = std::stoi(Records().front().values["pid"]);
  const auto killed = Clock::now();
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_TRUE(WaitForRecords(2, Seconds(90)));
  const Span delay = Since(killed);
  std::printf("relaunched %lld ms after the kill\n", static_cast<long long>(delay.count()));
  EXPECT_NE(Records().back().values["pid"], std::to_string(first));
  // Ticks come at a fixed rate. The first check after the kill finds the
  // program missing, no sooner than the kill and at most one tick (5 s)
  // after it; four more missing checks follow, and the check after them (25 s
  // after the first) starts it. So the new record appears no sooner than
  // 25 s after the kill, and by 30 s plus the time a launch takes to start
  // and write its record (and this loop to see it): one second is allowed.
  EXPECT_GE(delay, Seconds(25));
  EXPECT_LE(delay, Seconds(31));
}

TEST_F(Service, AtALoginScreenNothingIsLaunchedUntilTheUserReturns) {
  std::string recorder = InstallRecorder("vessik-recorder");
  WriteConfig(Config("[Recorder]\nexe=" + recorder + "\n"));
  WriteSession("greeter");
  StartService();
  std::this_thread::sleep_for(Ticks(9));  // past the sixth tick
  EXPECT_TRUE(Records().empty());
  WriteSession("user");
  // The launch is tried on every tick while nobody is there, so it follows
  // within a tick or two.
  EXPECT_TRUE(WaitForRecords(1, Ticks(6)));
}

TEST_F(Service, ProgramThatCannotBeExecutedIsNotCreatedAndOthersGoOn) {
  // Root may run this copy; the console user may not.
  std::string locked = InstallRecorder("locked-recorder", 0700);
  std::string recorder = InstallRecorder("vessik-recorder");
  WriteConfig(Config("[Locked]\nexe=" + locked + "\n[Recorder]\nexe=" + recorder + "\n"));
  StartService();
  ASSERT_TRUE(WaitForRecords(1, kLaunchWait));
  std::this_thread::sleep_for(Ticks(3));
  for (Record& record : Records()) EXPECT_EQ(record.values["exe"], recorder);
}

TEST_F(Service, SignalsDrivePauseContinueInterrogateAndStop) {
  WriteConfig(Config(""));
  StartService();
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=start pending");
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=start pending");
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=running\nREADY=1");
  Signal(SIGTSTP);
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=pause pending");
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=paused");
  Signal(SIGUSR1);
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=paused");
  Signal(SIGCONT);
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=continue pending");
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=running");
  Signal(SIGTERM);
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=stop pending\nSTOPPING=1");
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=stopped");
  EXPECT_EQ(WaitForExit(Seconds(30)), 0);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Service, ShutdownSignalEndsTheService) {
  WriteConfig(Config(""));
  StartService();
  while (true) {
    std::string message = NextNotify(Seconds(30));
    ASSERT_NE(message, "") << "never reported running";
    if (message.rfind("STATUS=running", 0) == 0) break;
  }
  Signal(SIGPWR);
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=stop pending\nSTOPPING=1");
  EXPECT_EQ(NextNotify(Seconds(30)), "STATUS=stopped");
  EXPECT_EQ(WaitForExit(Seconds(30)), 0);
  // The published view does not outlive the service as "running".
  const std::string status = ReadAll("/run/vessik/status.json");
  EXPECT_NE(status.find("{\"running\":false,"), std::string::npos) << status;
}

TEST_F(Service, InstallAndUninstallTheUnit) {
  const std::string unit = "/etc/systemd/system/SVessik.service";
  const std::string wanted = "/etc/systemd/system/multi-user.target.wants/SVessik.service";
  std::string out, err;
  ASSERT_EQ(RunVessik({"/INSTALL"}, out, err), 0) << err;
  EXPECT_EQ(out, "Service installed successfully\n");
  std::string binary = std::filesystem::canonical(VESSIK_BINARY).string();
  EXPECT_EQ(ReadAll(unit), "[Unit]\nDescription=Vessik\n\n[Service]\nType=notify\nExecStart=\"" +
                               binary + "\"\nKillMode=process\nRestart=on-failure\nRestartSec=5s\nWatchdogSec=120s\n\n[Install]\nWantedBy=multi-user.target\n");
  EXPECT_TRUE(std::filesystem::is_symlink(wanted));
  EXPECT_EQ(std::system(("systemd-analyze verify " + unit).c_str()), 0);

  ASSERT_EQ(RunVessik({"-install", "/silent"}, out, err), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "Service \"Vessik\" failed to install with error: \"Win32 Error.  Code: " +
                     std::to_string(EEXIST) + ".\n" + std::strerror(EEXIST) + "\"\n");

  ASSERT_EQ(RunVessik({"/UNINSTALL"}, out, err), 0) << err;
  EXPECT_EQ(out, "Service uninstalled successfully\n");
  EXPECT_FALSE(std::filesystem::exists(unit));
  EXPECT_FALSE(std::filesystem::is_symlink(wanted));
}

// A line feed in the program's path would end the unit's ExecStart= line and
// let the rest of the path add settings of its own: the install refuses it.
TEST_F(Service, InstallRefusesAProgramPathWithALineFeed) {
  const std::string folder = ProgramFolder() + "/odd\nExecStartPre=/bin/false";
  std::filesystem::create_directories(folder);
  const std::string copy = folder + "/vessik";
  std::filesystem::copy_file(VESSIK_BINARY, copy);
  ::chmod(copy.c_str(), 0755);
  std::string out, err;
  EXPECT_EQ(RunToEnd(copy.c_str(), {"/INSTALL", "/SILENT"}, out, err), 0);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("failed to install with error: \"The program's path \"" + ProgramFolder() +
                     "/odd\\nExecStartPre=/bin/false/vessik\" holds a control character"),
            std::string::npos)
      << err;
  EXPECT_FALSE(std::filesystem::exists("/etc/systemd/system/SVessik.service"));
}

TEST_F(Service, ConfigurationOthersCanWriteIsIgnoredWithOneLogEntry) {
  CaptureSyslog();
  std::string recorder = InstallRecorder("vessik-recorder");
  WriteConfig(Config("[Recorder]\nexe=" + recorder + "\n"), 0666);
  StartService();
  std::string entry = NextSyslog(Seconds(30));
  EXPECT_EQ(entry.rfind("<27>", 0), 0u) << entry;  // daemon facility, error level
  EXPECT_NE(entry.find(" SVessik["), std::string::npos) << entry;
  EXPECT_NE(entry.find("\"/etc/vessik/Vessik.ini\" is ignored: \"/etc/vessik/Vessik.ini\" is "
                       "writable by others (mode 666)"),
            std::string::npos)
      << entry;
  EXPECT_EQ(NextSyslog(Ticks(2)), "");
}

// A configuration saved as UTF-16 that cannot be converted (a surrogate
// without its partner) is not silently read as empty: one entry says why.
TEST_F(Service, Utf16ConfigurationThatCannotBeConvertedIsLoggedOnce) {
  CaptureSyslog();
  std::string text = "\xFF\xFE";
  for (char c : std::string("[P]\r\nexe=/opt/x")) text += std::string{c, '\0'};
  text += std::string("\x00\xD8", 2);  // U+D800 alone
  WriteConfig(text);
  StartService();
  std::string entry = NextSyslog(Seconds(30));
  EXPECT_NE(entry.find(" SVessik["), std::string::npos) << entry;
  EXPECT_NE(entry.find("\"/etc/vessik/Vessik.ini\" is ignored: it is saved as UTF-16 (\"Unicode\") and holds "
                       "characters that UTF-8 does not have"),
            std::string::npos)
      << entry;
  EXPECT_EQ(NextSyslog(Ticks(2)), "");
}

}  // namespace
}  // namespace e2e
