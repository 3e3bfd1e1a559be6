// The systemd host: notify messages, the unit "/INSTALL" writes, install and
// removal against a throwaway unit folder, and signals as control requests.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/posix/service_host/control_signals.h"
#include "platform/posix/service_host/notify_message.h"
#include "platform/posix/service_host/systemd_host.h"
#include "platform/posix/service_host/unit_file.h"
#include "posix/posix_test_support.h"

namespace {

using platform::HostResult;
using platform::ServiceRegistration;
using platform::ServiceState;
using platform::posix::NotifyMessage;
using platform::posix::SystemdHost;
using platform::posix::SystemdPaths;
using posix_test::TempDir;

TEST(NotifyMessageTest, ReadyOnceStoppingOnStop) {
  bool ready = false;
  std::vector<std::string> sent;
  for (ServiceState state :
       {ServiceState::StartPending, ServiceState::Running, ServiceState::PausePending,
        ServiceState::Paused, ServiceState::ContinuePending, ServiceState::Running,
        ServiceState::StopPending, ServiceState::Stopped}) {
    sent.push_back(NotifyMessage(state, ready));
  }
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "STATUS=start pending", "STATUS=running\nREADY=1", "STATUS=pause pending",
                      "STATUS=paused", "STATUS=continue pending", "STATUS=running",
                      "STATUS=stop pending\nSTOPPING=1", "STATUS=stopped"}));
}

ServiceRegistration Registration(const std::string& binary) {
  ServiceRegistration registration;
  registration.name = "SVessik";
  registration.displayName = "Vessik";
  registration.binaryPath = "\"" + binary + "\"";
  return registration;
}

// What /UNINSTALL hands the host: the registration, of which it uses the name.
ServiceRegistration Named(const std::string& name) {
  ServiceRegistration registration;
  registration.name = name;
  return registration;
}

// What systemd itself makes of a unit file: `systemd-analyze verify` prints
// every line it cannot use and fails when the command is no executable file.
struct Verdict {
  int status = -1;
  std::string output;
};

Verdict SystemdVerifies(const std::string& unitPath) {
  Verdict verdict;
  std::FILE* pipe = ::popen(("systemd-analyze verify '" + unitPath + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return verdict;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) verdict.output += buffer;
  verdict.status = ::pclose(pipe);
  return verdict;
}

// The unit /INSTALL writes is one systemd reads without a complaint and that
// runs the program at its path, whatever blanks, percent signs, dollar signs
// or semicolons the path holds.
TEST(UnitFileTest, SystemdRunsTheProgramTheUnitNames) {
  for (const std::string folder : {"plain", "with blank", "100%", "cost$HOME", "semi;colon"}) {
    TempDir dir;
    const std::string program = dir.File(folder) + "/vessik";
    ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0755), 0) << folder;
    posix_test::CopyFile("/bin/true", program, 0755);
    const std::string unit =
        dir.Write("SVessik.service", platform::posix::UnitFileText(Registration(program)));
    const Verdict verdict = SystemdVerifies(unit);
    EXPECT_EQ(verdict.output, "") << folder;
    EXPECT_EQ(verdict.status, 0) << folder;
  }
}

// systemd restarts a service whose ticks stop: the unit watches for the
// keep-alive each tick sends.
TEST(UnitFileTest, SystemdWatchesTheServicesTicks) {
  const std::string text = platform::posix::UnitFileText(Registration("/usr/sbin/vessik"));
  EXPECT_NE(text.find("\nWatchdogSec=120s\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nRestart=on-failure\n"), std::string::npos) << text;
}

// Whether systemd watches this process, as sd_watchdog_enabled(3) reads it.
TEST(NotifyMessageTest, KeepAliveWantedOnlyWhenSystemdWatchesThisProcess) {
  struct Case {
    const char* usec;
    const char* pid;
    bool wanted;
  };
  for (const Case& c : {Case{"120000000", nullptr, true}, Case{"120000000", "4242", true},
                        Case{"120000000", "4243", false}, Case{nullptr, nullptr, false}, Case{"0", nullptr, false},
                        Case{"", nullptr, false}, Case{"12x", nullptr, false}, Case{"-5", nullptr, false},
                        Case{"120000000", "", false}, Case{"120000000", "4242 ", false}}) {
    EXPECT_EQ(platform::posix::KeepAliveWanted(c.usec, c.pid, 4242), c.wanted)
        << (c.usec ? c.usec : "(unset)") << " " << (c.pid ? c.pid : "(unset)");
  }
}

TEST(UnitFileTest, PathIsQuotedForSystemd) {
  using platform::posix::QuoteForExecStart;
  EXPECT_EQ(QuoteForExecStart("/opt/my app/vessik"), "\"/opt/my app/vessik\"");
  EXPECT_EQ(QuoteForExecStart("/opt/100%/$x"), "\"/opt/100%%/$x\"");
  EXPECT_EQ(QuoteForExecStart("/opt/a\"b\\c"), "\"/opt/a\\\"b\\\\c\"");
}

// A stand-in for systemctl that logs its arguments and exits as told; a
// `failingVerb` fails on its own whatever the exit code of the others.
struct FakeSystemctl {
  TempDir dir;
  std::string log = dir.File("calls");
  std::string Write(int exitCode, const std::string& failingVerb = "") {
    return dir.Write("systemctl",
                     "#!/bin/sh\necho \"$@\" >> " + log + "\n[ \"$1\" = \"" + failingVerb +
                         "\" ] && exit 1\nexit " + std::to_string(exitCode) + "\n",
                     0755);
  }
};

// A unit folder, systemctl, and the folder that tells whether systemd runs:
// absent unless the test makes it.
struct InstallFixture {
  TempDir units;
  TempDir run;
  FakeSystemctl systemctl;
  std::string runningMarker = run.File("systemd-system");
  SystemdHost Host(int exitCode = 0, const std::string& failingVerb = "") {
    return SystemdHost(SystemdPaths{units.Path(), systemctl.Write(exitCode, failingVerb), runningMarker});
  }
  void SystemdRuns() const { ::mkdir(runningMarker.c_str(), 0755); }
  std::string Unit() const { return units.File("SVessik.service"); }
};

// The host blocks the control signals in this thread; put the mask back.
struct MaskGuard {
  sigset_t old{};
  MaskGuard() { ::pthread_sigmask(SIG_SETMASK, nullptr, &old); }
  ~MaskGuard() { ::pthread_sigmask(SIG_SETMASK, &old, nullptr); }
};

TEST(SystemdHostTest, InstallWritesAndEnablesTheUnit) {
  MaskGuard mask;
  InstallFixture f;
  HostResult result = f.Host().Install(Registration("/usr/sbin/vessik"), {});
  EXPECT_EQ(result.kind, HostResult::Kind::Ok);
  EXPECT_EQ(posix_test::ReadFile(f.Unit()),
            platform::posix::UnitFileText(Registration("/usr/sbin/vessik")));
  struct stat st {};
  ASSERT_EQ(::stat(f.Unit().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(posix_test::ReadFile(f.systemctl.log), "enable SVessik\n");
}

TEST(SystemdHostTest, ExistingUnitIsTheInstallErrorAndStaysUntouched) {
  MaskGuard mask;
  InstallFixture f;
  f.units.Write("SVessik.service", "mine\n");
  HostResult result = f.Host().Install(Registration("/usr/sbin/vessik"), {});
  EXPECT_EQ(result.kind, HostResult::Kind::Failed);
  EXPECT_EQ(result.errorCode, static_cast<std::uint32_t>(EEXIST));
  EXPECT_EQ(posix_test::ReadFile(f.Unit()), "mine\n");
  EXPECT_EQ(posix_test::ReadFile(f.systemctl.log), "");
}

// Without /proc (a bare chroot) the program cannot read its own path; a unit
// running "" would be written and enabled and then fail at every boot.
TEST(SystemdHostTest, InstallWithoutTheProgramsPathFailsAndWritesNothing) {
  MaskGuard mask;
  for (const std::string& path : {std::string(), std::string("vessik")}) {
    InstallFixture f;
    HostResult result = f.Host().Install(Registration(path), {});
    EXPECT_EQ(result.kind, HostResult::Kind::Failed) << path;
    EXPECT_EQ(result.errorCode, static_cast<std::uint32_t>(ENOENT)) << path;
    EXPECT_NE(::access(f.Unit().c_str(), F_OK), 0) << path;
    EXPECT_EQ(posix_test::ReadFile(f.systemctl.log), "") << path;
  }
}

TEST(SystemdHostTest, FailedEnableTakesTheUnitBackOut) {
  MaskGuard mask;
  InstallFixture f;
  HostResult result = f.Host(1).Install(Registration("/usr/sbin/vessik"), {});
  EXPECT_EQ(result.kind, HostResult::Kind::Failed);
  EXPECT_NE(::access(f.Unit().c_str(), F_OK), 0);
}

// Where systemd does not run (a chroot, a machine without it) there is
// nothing to reload.
TEST(SystemdHostTest, UninstallDisablesAndRemoves) {
  MaskGuard mask;
  InstallFixture f;
  f.units.Write("SVessik.service", "unit\n");
  HostResult result = f.Host().Uninstall(Named("SVessik"));
  EXPECT_EQ(result.kind, HostResult::Kind::Ok);
  EXPECT_NE(::access(f.Unit().c_str(), F_OK), 0);
  EXPECT_EQ(posix_test::ReadFile(f.systemctl.log), "disable SVessik\n");
}

// A running systemd is told to forget the deleted unit, after it is deleted.
TEST(SystemdHostTest, UninstallReloadsARunningSystemd) {
  MaskGuard mask;
  InstallFixture f;
  f.SystemdRuns();
  f.units.Write("SVessik.service", "unit\n");
  HostResult result = f.Host().Uninstall(Named("SVessik"));
  EXPECT_EQ(result.kind, HostResult::Kind::Ok);
  EXPECT_NE(::access(f.Unit().c_str(), F_OK), 0);
  EXPECT_EQ(posix_test::ReadFile(f.systemctl.log), "disable SVessik\ndaemon-reload\n");
}

// The unit is gone all the same; a reload that failed has said why itself.
TEST(SystemdHostTest, FailedReloadStillUninstalls) {
  MaskGuard mask;
  InstallFixture f;
  f.SystemdRuns();
  f.units.Write("SVessik.service", "unit\n");
  HostResult result = f.Host(0, "daemon-reload").Uninstall(Named("SVessik"));
  EXPECT_EQ(result.kind, HostResult::Kind::Ok);
  EXPECT_NE(::access(f.Unit().c_str(), F_OK), 0);
  EXPECT_EQ(posix_test::ReadFile(f.systemctl.log), "disable SVessik\ndaemon-reload\n");
}

TEST(SystemdHostTest, FailedDisableKeepsTheUnitAndReloadsNothing) {
  MaskGuard mask;
  InstallFixture f;
  f.SystemdRuns();
  f.units.Write("SVessik.service", "unit\n");
  HostResult result = f.Host(0, "disable").Uninstall(Named("SVessik"));
  EXPECT_EQ(result.kind, HostResult::Kind::Failed);
  EXPECT_EQ(posix_test::ReadFile(f.Unit()), "unit\n");
  EXPECT_EQ(posix_test::ReadFile(f.systemctl.log), "disable SVessik\n");
}

TEST(SystemdHostTest, UninstallOfAMissingUnitFails) {
  MaskGuard mask;
  InstallFixture f;
  HostResult result = f.Host().Uninstall(Named("SVessik"));
  EXPECT_EQ(result.kind, HostResult::Kind::Failed);
  EXPECT_EQ(result.errorCode, static_cast<std::uint32_t>(ENOENT));
  EXPECT_EQ(posix_test::ReadFile(f.systemctl.log), "");
}

TEST(SystemdHostTest, UnitFolderOutOfReachIsManagerUnavailable) {
  MaskGuard mask;
  FakeSystemctl systemctl;
  SystemdHost host(SystemdPaths{"/nonexistent/units", systemctl.Write(0)});
  EXPECT_EQ(host.Install(Registration("/x"), {}).kind, HostResult::Kind::ManagerUnavailable);
  EXPECT_EQ(host.Uninstall(Named("SVessik")).kind, HostResult::Kind::ManagerUnavailable);
}

TEST(SystemdHostTest, SystemErrorTextIsStrerror) {
  MaskGuard mask;
  SystemdHost host;
  EXPECT_EQ(host.SystemErrorText(EEXIST), std::strerror(EEXIST));
  EXPECT_EQ(host.SystemErrorText(0), "");
}

// A datagram socket standing in for systemd's notify socket.
struct NotifySocket {
  TempDir dir;
  std::string path = dir.File("notify");
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  NotifySocket() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
  }
  ~NotifySocket() {
    ::unsetenv("NOTIFY_SOCKET");
    ::close(fd);
  }
  std::string Receive() {
    char buffer[512];
    ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  }
};

TEST(SystemdHostTest, StatusReportsReachTheNotifySocket) {
  MaskGuard mask;
  NotifySocket socket;
  SystemdHost host;
  platform::ServiceStatusReport report;
  report.state = ServiceState::Running;
  EXPECT_EQ(host.ReportStatus(report), 0u);
  EXPECT_EQ(socket.Receive(), "STATUS=running\nREADY=1");
  EXPECT_EQ(host.ReportStatus(report), 0u);
  EXPECT_EQ(socket.Receive(), "STATUS=running");
}

// A keep-alive goes out only while systemd watches the service.
TEST(SystemdHostTest, KeepAlivesReachTheNotifySocketWhenSystemdWatches) {
  MaskGuard mask;
  NotifySocket socket;
  SystemdHost host;
  ::unsetenv("WATCHDOG_USEC");
  host.ReportAlive();
  EXPECT_EQ(socket.Receive(), "");
  ::setenv("WATCHDOG_USEC", "120000000", 1);
  host.ReportAlive();
  EXPECT_EQ(socket.Receive(), "WATCHDOG=1");
  ::unsetenv("WATCHDOG_USEC");
}

TEST(SystemdHostTest, WithoutSystemdReportsAreSkipped) {
  MaskGuard mask;
  ::unsetenv("NOTIFY_SOCKET");
  SystemdHost host;
  platform::ServiceStatusReport report;
  report.state = ServiceState::Running;
  EXPECT_EQ(host.ReportStatus(report), 0u);
}

// The control callback is a plain function, so what it sees is kept here.
std::atomic<int> gSeenCount{0};
std::atomic<std::uint32_t> gSeen[16];

void Record(std::uint32_t code) {
  int index = gSeenCount.load();
  if (index < 16) gSeen[index].store(code);
  gSeenCount.store(index + 1);
}

bool WaitForCount(int count) {
  for (int i = 0; i < 2000 && gSeenCount.load() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return gSeenCount.load() >= count;
}

// Signals sent to the process arrive as control codes on the dispatcher's
// thread, in order; one sent before the callback exists is not lost.
TEST(SystemdHostTest, SignalsBecomeControlRequests) {
  MaskGuard mask;
  gSeenCount.store(0);
  SystemdHost host;
  const int signals[] = {SIGTERM, SIGTSTP, SIGCONT, SIGUSR1, SIGPWR, SIGINT};
  std::vector<std::uint32_t> expected = {1, 2, 3, 4, 5, 1};
  bool delivered = true;
  std::uint32_t result = host.RunDispatcher("SVessik", [&] {
    ::kill(::getpid(), signals[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host.RegisterControlCallback("SVessik", &Record);
    delivered = WaitForCount(1);
    for (int i = 1; i < 6 && delivered; ++i) {
      ::kill(::getpid(), signals[i]);
      delivered = WaitForCount(i + 1);
    }
  });
  EXPECT_EQ(result, 0u);
  ASSERT_TRUE(delivered);
  std::vector<std::uint32_t> seen;
  for (int i = 0; i < 6; ++i) seen.push_back(gSeen[i].load());
  EXPECT_EQ(seen, expected);
}

TEST(ControlSignalsTest, OtherSignalsCarryNoRequest) {
  EXPECT_FALSE(platform::posix::ControlCodeFor(SIGHUP).has_value());
  EXPECT_FALSE(platform::posix::ControlCodeFor(SIGUSR2).has_value());
}

}  // namespace
