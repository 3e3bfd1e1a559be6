// The service's published view, end to end: the status file and the metrics
// file after a launch and a relaunch, quiet checks writing only the
// heartbeat once a minute, both files rewritten by a restarted service, a
// section name that is not UTF-8 in a file promtool accepts whole, a metrics
// folder others can write refused, the places a metrics file may stand, and
// vessik-check showing the launch count
// and the failing flag of a program that ends at once.
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// Generous: the first launch comes on the sixth tick, a relaunch five to six
// ticks after the program went away.
constexpr Span kLaunchWait = Ticks(18);
const char kStatusPath[] = "/run/vessik/status.json";
// A folder of its own, as the node exporter's: never among the service's
// own files.
const char kMetricsFolder[] = "/etc/vessik-metrics";
const char kMetricsPath[] = "/etc/vessik-metrics/vessik.prom";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The modification time in nanoseconds, or -1.
long long ModifiedAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits until the file at `path` holds `part`.
bool WaitForText(const std::string& path, const std::string& part, Span timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (Contains(ReadAll(path), part)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return false;
}


// A datagram socket where journald listens (in the fixture's own
// /run/systemd), and the next entry sent to it, or "".
int ListenAsJournal() {
  ::mkdir("/run/systemd/journal", 0755);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, "/run/systemd/journal/socket", sizeof address.sun_path - 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string NextJournalEntry(int fd, Span timeout) {
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return {};
  char buffer[8192];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// The value of the sample `name ` (no labels) in the metrics text, or -1.
long long SampleOf(const std::string& metrics, const std::string& name) {
  const std::string line = "\n" + name + " ";
  const std::size_t at = metrics.find(line);
  return at == std::string::npos ? -1 : std::stoll(metrics.substr(at + line.size()));
}

// promtool's verdict on the metrics file at `path`: its exit code, or -1
// when promtool is not installed (Debian's prometheus package has it).
int PromtoolCheckMetrics(const std::string& path) {
  if (std::system("command -v promtool >/dev/null") != 0) return -1;
  const int status = std::system(("promtool check metrics < '" + path + "'").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

class Monitoring : public LinuxServiceTest {
 protected:
  // A configuration that watches `program` as [section] and writes metrics
  // to kMetricsPath, in a folder of its own.
  void WatchWithMetrics(const std::string& section, const std::string& program) const {
    ::mkdir(kMetricsFolder, 0755);
    WriteConfig("[OPTIONS]\nStartDelay=0\nMetricsFile=" + std::string(kMetricsPath) + "\n[" + section +
                "]\nexe=" + program + "\n");
  }
};

TEST_F(Monitoring, StatusAndMetricsShowARelaunchAndOnlyTheHeartbeatWhileQuiet) {
  const std::string recorder = InstallRecorder("vessik-recorder");
  WatchWithMetrics("Recorder", recorder);
  StartService();
  ASSERT_TRUE(WaitForRecords(1, kLaunchWait));
  ASSERT_EQ(::kill(std::stoi(Records().front().values["pid"]), SIGKILL), 0);
  ASSERT_TRUE(WaitForRecords(2, kLaunchWait));
  ASSERT_TRUE(WaitForText(kMetricsPath, "vessik_program_launches_total{section=\"Recorder\"} 2\n", Ticks(3)));

  const std::string status = ReadAll(kStatusPath);
  EXPECT_TRUE(Contains(status, "\"version\":1,")) << status;
  EXPECT_TRUE(Contains(status, "\"name\":\"Recorder\"")) << status;
  EXPECT_TRUE(Contains(status, "\"state\":\"running\",\"runningBy\":\"launch\",\"pid\":" +
                                   Records().back().values["pid"]))
      << status;
  EXPECT_TRUE(Contains(status, "\"launches\":2,")) << status;
  const std::string metrics = ReadAll(kMetricsPath);
  EXPECT_TRUE(Contains(metrics, "\nvessik_up 1\n")) << metrics;
  EXPECT_TRUE(Contains(metrics, "vessik_program_running{section=\"Recorder\"} 1\n")) << metrics;
  struct stat st {};
  ASSERT_EQ(::stat(kStatusPath, &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_uid, 0u);

  // Quiet ticks: the program runs, every check finds it, and nothing is
  // written until a minute of ticks (12) has passed since the last write;
  // then both files again, for the heartbeat alone.
  const long long statusAt = ModifiedAt(kStatusPath), metricsAt = ModifiedAt(kMetricsPath);
  const long long heartbeat = SampleOf(metrics, "vessik_last_check_timestamp_seconds");
  ASSERT_GT(heartbeat, 0) << metrics;
  std::this_thread::sleep_for(Ticks(5));
  EXPECT_EQ(ModifiedAt(kStatusPath), statusAt);
  EXPECT_EQ(ModifiedAt(kMetricsPath), metricsAt);
  ASSERT_TRUE(WaitUntil([&] { return ModifiedAt(kMetricsPath) != metricsAt; }, Ticks(14)));
  ASSERT_TRUE(WaitUntil([&] { return ModifiedAt(kStatusPath) != statusAt; }, Ticks(2)));
  const std::string later = ReadAll(kMetricsPath);
  EXPECT_GE(SampleOf(later, "vessik_last_check_timestamp_seconds"), heartbeat + 10) << later;
  EXPECT_TRUE(Contains(later, "vessik_program_launches_total{section=\"Recorder\"} 2\n")) << later;
  EXPECT_TRUE(Contains(ReadAll(kStatusPath), "\"lastCheck\":")) << ReadAll(kStatusPath);
}

// Killed, the service leaves its files as they were; started again (as
// systemd's Restart= does), it rewrites both at once, whatever they hold.
TEST_F(Monitoring, ARestartedServiceRewritesBothFilesAtOnce) {
  const std::string recorder = InstallRecorder("vessik-recorder");
  WatchWithMetrics("Recorder", recorder);
  StartService();
  ASSERT_TRUE(WaitForRecords(1, kLaunchWait));
  ASSERT_TRUE(WaitForText(kMetricsPath, "vessik_program_running{section=\"Recorder\"} 1\n", Ticks(3)));
  Signal(SIGKILL);
  WaitForExit(Seconds(10));
  ASSERT_EQ(ServicePid(), -1);
  const long long statusAt = ModifiedAt(kStatusPath), metricsAt = ModifiedAt(kMetricsPath);
  const long long startedBefore = SampleOf(ReadAll(kMetricsPath), "vessik_start_time_seconds");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a later start time, in whole seconds
  StartService();
  // Written when it starts, before its first check.
  ASSERT_TRUE(WaitUntil([&] { return ModifiedAt(kMetricsPath) != metricsAt && ModifiedAt(kStatusPath) != statusAt; },
                        Ticks(3)));
  const std::string metrics = ReadAll(kMetricsPath);
  EXPECT_GT(SampleOf(metrics, "vessik_start_time_seconds"), startedBefore) << metrics;
  EXPECT_TRUE(Contains(metrics, "\nvessik_up 1\n")) << metrics;
  EXPECT_TRUE(Contains(ReadAll(kStatusPath), "\"pid\":" + std::to_string(ServicePid()) + ",")) << ReadAll(kStatusPath);
}

// A section name in Latin-1 (not UTF-8) gives a file the node exporter's
// parser reads whole: the byte is escaped as the text \xe9. The file the
// real service wrote passes promtool's check.
TEST_F(Monitoring, ASectionNameThatIsNotUtf8StillGivesAValidFile) {
  const std::string recorder = InstallRecorder("vessik-recorder");
  WatchWithMetrics("Caf\xe9", recorder);
  StartService();
  ASSERT_TRUE(WaitForRecords(1, kLaunchWait));
  ASSERT_TRUE(WaitForText(kMetricsPath, "vessik_program_running{section=\"Caf\\\\xe9\"} 1\n", Ticks(3)))
      << ReadAll(kMetricsPath);
  const int verdict = PromtoolCheckMetrics(kMetricsPath);
  if (verdict < 0) GTEST_SKIP() << "promtool is not installed (scripts/bootstrap installs it)";
  EXPECT_EQ(verdict, 0) << ReadAll(kMetricsPath);
}

TEST_F(Monitoring, MetricsInAFolderOthersCanWriteAreRefused) {
  CaptureSyslog();
  const std::string recorder = InstallRecorder("vessik-recorder");
  ::mkdir("/etc/vessik-open", 0777);
  ::chmod("/etc/vessik-open", 0777);
  WriteConfig("[OPTIONS]\nStartDelay=0\nMetricsFile=/etc/vessik-open/vessik.prom\n[Recorder]\nexe=" + recorder +
              "\n");
  StartService();
  // The recorder's own folder is under /tmp, which draws a warning of its
  // own first.
  std::string entry;
  for (int i = 0; i < 3 && !Contains(entry, "The metrics file"); ++i) entry = NextSyslog(Seconds(30));
  EXPECT_EQ(entry.rfind("<27>", 0), 0u) << entry;
  EXPECT_TRUE(Contains(entry, "The metrics file \"/etc/vessik-open/vessik.prom\" is not written: its folder can "
                              "be changed by ordinary users: \"/etc/vessik-open\" is writable by others"))
      << entry;
  ASSERT_TRUE(WaitForText(kStatusPath, "\"name\":\"Recorder\"", Ticks(6)));
  std::this_thread::sleep_for(Ticks(2));
  struct stat st {};
  EXPECT_NE(::stat("/etc/vessik-open/vessik.prom", &st), 0);
}

// A metrics path that names a file the service did not write (a slip in
// the configuration) leaves that file as it was, and the journal says why.
TEST_F(Monitoring, AFileTheServiceDidNotWriteIsNeverReplaced) {
  CaptureSyslog();
  const std::string recorder = InstallRecorder("vessik-recorder");
  const std::string folder = "/etc/vessik-accounts-" + std::to_string(::getpid());
  ::mkdir(folder.c_str(), 0755);
  const std::string accounts = folder + "/passwd";
  const std::string kept = "root:x:0:0:root:/root:/bin/bash\n";
  std::ofstream(accounts) << kept;
  WriteConfig("[OPTIONS]\nStartDelay=0\nMetricsFile=" + accounts + "\n[Recorder]\nexe=" + recorder + "\n");
  StartService();
  std::string entry;
  for (int i = 0; i < 3 && !Contains(entry, "The metrics file"); ++i) entry = NextSyslog(Seconds(30));
  EXPECT_TRUE(Contains(entry, "The metrics file \"" + accounts + "\" is not written: something the service did not "
                              "write is there"))
      << entry;
  ASSERT_TRUE(WaitForText(kStatusPath, "\"name\":\"Recorder\"", Ticks(6)));
  std::this_thread::sleep_for(Ticks(2));
  EXPECT_EQ(ReadAll(accounts), kept);
  ::unlink(accounts.c_str());
  ::rmdir(folder.c_str());
}

// Where the metrics file may stand, with the real service: a folder of a
// system account, also two deep as Debian's node exporter package lays out
// /var/lib/prometheus/node-exporter for its account, and root's folder in
// /tmp are written; a login account's folder, and the configuration's own,
// are not.
struct MetricsPlace {
  const char* name;
  const char* folder;  // made for the test
  uid_t owner;         // kPrometheus: that account where Debian's package made it
  const char* below;   // a folder made inside with the same owner, holding the file; "" for none
  bool written;
  const char* said;  // part of the refusal; null when written
};

constexpr uid_t kPrometheus = static_cast<uid_t>(-2);

// Debian's prometheus account (made by its prometheus packages), or a
// system account's uid where there is none.
uid_t PrometheusUid() {
  const struct passwd* account = ::getpwnam("prometheus");
  return account != nullptr ? account->pw_uid : 100;
}

class MetricsPlaces : public LinuxServiceTest, public testing::WithParamInterface<MetricsPlace> {};

TEST_P(MetricsPlaces, WrittenWhereOnlyTheSystemCanChangeIt) {
  const MetricsPlace& place = GetParam();
  CaptureSyslog();
  const std::string recorder = InstallRecorder("vessik-recorder");
  const uid_t owner = place.owner == kPrometheus ? PrometheusUid() : place.owner;
  const std::string top = place.folder + std::to_string(::getpid());
  const std::string folder = *place.below != '\0' ? top + "/" + place.below : top;
  for (const std::string& made : {top, folder}) {
    ::mkdir(made.c_str(), 0755);
    ASSERT_EQ(::chown(made.c_str(), owner, 0), 0) << made;
  }
  const std::string metrics = folder + "/vessik.prom";
  WriteConfig("[OPTIONS]\nStartDelay=0\nMetricsFile=" + metrics + "\n[Recorder]\nexe=" + recorder + "\n");
  StartService();
  ASSERT_TRUE(WaitForText(kStatusPath, "\"name\":\"Recorder\"", Ticks(6)));
  if (place.written) {
    EXPECT_TRUE(WaitForText(metrics, "\nvessik_up 1\n", Ticks(3))) << place.name;
  } else {
    std::string entry;
    for (int i = 0; i < 3 && !Contains(entry, "The metrics file"); ++i) entry = NextSyslog(Ticks(6));
    EXPECT_TRUE(Contains(entry, place.said)) << entry;
    std::this_thread::sleep_for(Ticks(2));
    struct stat st {};
    EXPECT_NE(::stat(metrics.c_str(), &st), 0) << place.name;
  }
  ::unlink(metrics.c_str());
  ::rmdir(folder.c_str());
  ::rmdir(top.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, MetricsPlaces,
    testing::Values(MetricsPlace{"SystemAccount", "/etc/vessik-prometheus-", 100, "", true, nullptr},
                    MetricsPlace{"NodeExporterLayout", "/var/lib/vessik-prometheus-", kPrometheus, "node-exporter",
                                 true, nullptr},
                    MetricsPlace{"RootsFolderInTmp", "/tmp/vessik-metrics-", 0, "", true, nullptr},
                    MetricsPlace{"LoginAccount", "/etc/vessik-home-", 4242, "", false,
                                 "belongs to user 4242, not to root"},
                    MetricsPlace{"BesideTheConfiguration", "/etc/vessik/metrics-", 0, "", false,
                                 "among the service's own files"}),
    [](const testing::TestParamInfo<MetricsPlace>& place) { return std::string(place.param.name); });

TEST_F(Monitoring, CheckShowsTheLaunchCountAndTheFailingFlag) {
  WriteConfig("[OPTIONS]\nStartDelay=0\n[Crash]\nexe=/bin/false\n");
  StartService();
  // Launched on the sixth check; each launch ends before the next check, a
  // start that failed, so the next comes six checks later: the third makes
  // it failing (18 ticks in, 30 allowed).
  ASSERT_TRUE(WaitForText(kStatusPath, "\"failing\":true", Ticks(30)));
  const std::string status = ReadAll(kStatusPath);
  EXPECT_TRUE(Contains(status, "\"launches\":3,")) << status;
  EXPECT_TRUE(Contains(status, "\"result\":\"ended-at-once\"")) << status;
  EXPECT_TRUE(Contains(status, "\"end\":{\"how\":\"exited\",\"code\":1,\"leftBehind\":0}")) << status;
  std::string out, err;
  EXPECT_EQ(RunCheck({}, out, err), 1) << out << err;
  EXPECT_TRUE(Contains(out, "failing: the last three each ended within a minute")) << out;
  EXPECT_TRUE(Contains(out, "  launches      ")) << out;
  EXPECT_TRUE(Contains(out, "[Crash] keeps failing")) << out;
  EXPECT_TRUE(Contains(out, "ended before a check saw it running: exit code 1")) << out;
  EXPECT_TRUE(Contains(out, "  service       running, pid ")) << out;
  out.clear();
  EXPECT_EQ(RunCheck({"--json"}, out, err), 1);
  EXPECT_TRUE(Contains(out, "\"service\":{\"statusFile\":\"/run/vessik/status.json\"")) << out;
  EXPECT_TRUE(Contains(out, "\"failing\":true")) << out;
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// With journald there, an entry about one program carries its fields.
TEST_F(Monitoring, JournalEntriesCarryTheSectionTheProgramAndAMessageId) {
  const int journal = ListenAsJournal();
  ASSERT_GE(journal, 0);
  // Writable by others: the service warns about it when it starts.
  const std::string recorder = InstallRecorder("vessik-recorder", 0777);
  WriteConfig("[OPTIONS]\nStartDelay=0\n[Recorder]\nexe=" + recorder + " --kiosk\n");
  StartService();
  const std::string entry = NextJournalEntry(journal, Seconds(30));
  ::close(journal);
  EXPECT_TRUE(Contains(entry, "\nMESSAGE_ID=59a3befbc56d4986aaa026646cfb0931\n")) << entry;
  EXPECT_TRUE(Contains(entry, "\nVESSIK_SECTION=Recorder\n")) << entry;
  EXPECT_TRUE(Contains(entry, "\nVESSIK_PROGRAM=" + recorder + " --kiosk")) << entry;
  EXPECT_TRUE(Contains(entry, "\nSYSLOG_IDENTIFIER=SVessik\n")) << entry;
  EXPECT_TRUE(Contains(entry, "MESSAGE=The program of [Recorder] can be changed by ordinary users: ")) << entry;
}

}  // namespace
}  // namespace e2e
