// Starting programs as the console user: identity, session, signals,
// descriptors, working directory and environment of the real new process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "fakes/fake_event_log.h"
#include "platform/posix/console/console_user.h"
#include "platform/posix/console/launch_environment.h"
#include "platform/posix/console/logind_console.h"
#include "platform/posix/processes/proc_program_files.h"
#include "platform/shell_words.h"
#include "posix/posix_test_support.h"

namespace {

using platform::LaunchOptions;
using platform::posix::ConsoleUser;
using platform::posix::LogindConsole;
using posix_test::TempDir;

// The program file as the check resolves it: the first word, found as the
// launch would find it; empty when it cannot be resolved.
std::string ProgramFile(const std::string& commandLine) {
  const auto words = platform::SplitShellWords(commandLine);
  if (!words || words->empty()) return {};
  platform::posix::ProcProgramFiles files(platform::posix::kLaunchPath);
  const platform::ResolvedProgram file = files.Resolve({words->front()});
  return file.exists ? file.path : std::string();
}

// No runtime folders or cgroups, and launch records in `records`: this
// machine's own are left alone, and launches are followed by their keepers.
platform::posix::ConsolePlaces PlacesWith(const TempDir& records) {
  return {"/nonexistent-runtime", "/nonexistent-cgroup", "/proc", "/run/systemd/system", records.File("launches")};
}

// Launches through the real binding and releases the user, as a tick does.
platform::StartAttempt Attempt(const std::string& commandLine,
                               std::optional<std::string> workingDirectory,
                               const std::string& programFile) {
  fakes::FakeEventLog log;
  const TempDir records;
  LogindConsole console(log, "vessik", PlacesWith(records));
  std::unique_ptr<ConsoleUser> user = posix_test::X11SessionToken();
  if (!user) return {};
  platform::StartAttempt attempt =
      console.Launch(*user, posix_test::LinuxLaunch(commandLine, workingDirectory, "Test", programFile));
  // The short programs of these tests end before the console goes, so each
  // is reaped here and none is left to the tests that count children.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (attempt.started && attempt.started->Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (attempt.started) attempt.started->Running();
  return attempt;
}

bool Launch(const std::string& commandLine, std::optional<std::string> workingDirectory) {
  return Attempt(commandLine, std::move(workingDirectory), ProgramFile(commandLine)).started != nullptr;
}

// A folder the launched user may write its findings to.
struct Outbox : TempDir {
  Outbox() { ::chmod(Path().c_str(), 0777); }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

// The service's own state that must not reach the program.
struct ServiceState {
  sigset_t oldMask{};
  struct sigaction oldHup {};
  int leaked = -1;
  mode_t oldUmask = 0;
  rlimit oldCore{};
  ServiceState() {
    oldUmask = ::umask(0);
    ::getrlimit(RLIMIT_CORE, &oldCore);
    rlimit core = oldCore;
    core.rlim_cur = core.rlim_max;
    ::setrlimit(RLIMIT_CORE, &core);
    ::setenv("NOTIFY_SOCKET", "/run/systemd/notify", 1);
    ::setenv("INVOCATION_ID", "0123", 1);
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGTERM);
    ::sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &oldHup);
    leaked = ::open("/dev/null", O_RDONLY);  // without close-on-exec
  }
  ~ServiceState() {
    ::umask(oldUmask);
    ::setrlimit(RLIMIT_CORE, &oldCore);
    ::close(leaked);
    ::unsetenv("NOTIFY_SOCKET");
    ::unsetenv("INVOCATION_ID");
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGHUP, &oldHup, nullptr);
  }
};

TEST(LogindConsoleTest, ProgramRunsAsTheUserInItsOwnSessionWithAFreshStart) {
  Outbox out;
  std::string workDir = out.File("work");
  ASSERT_EQ(::mkdir(workDir.c_str(), 0755), 0);
  // Simple commands only, so the shell keeps no saved descriptors around ls.
  // The signal state is read by a program the shell starts (grep, from its
  // own status): the shell itself blocks every signal for a moment while it
  // forks, which a read of its status may catch.
  std::string script = "o=" + out.Path() + "/r.tmp; id -u >> $o; id -g >> $o; id -G >> $o; "
                       "pwd >> $o; echo $$ >> $o; cut -d\\  -f6 /proc/$$/stat >> $o; "
                       "grep -E \"^Sig(Blk|Ign)\" /proc/self/status >> $o; umask >> $o; "
                       "ulimit -c >> $o; ulimit -n >> $o; readlink /proc/$$/fd/1 >> $o; "
                       "ls /proc/self/fd >> $o; "
                       "mv $o " + out.File("r");
  {
    ServiceState service;
    ASSERT_TRUE(Launch("/bin/sh -c '" + script + "'", workDir));
  }
  ASSERT_TRUE(posix_test::WaitForFile(out.File("r")));
  std::vector<std::string> r = Lines(posix_test::ReadFile(out.File("r")));
  ASSERT_GE(r.size(), 13u);
  std::unique_ptr<ConsoleUser> user = posix_test::X11SessionToken();
  EXPECT_EQ(r[0], std::to_string(user->uid));
  EXPECT_EQ(r[1], std::to_string(user->gid));
  std::set<std::string> groups;
  for (gid_t gid : user->groups) groups.insert(std::to_string(gid));
  EXPECT_EQ(Words(r[2]), groups);
  EXPECT_EQ(r[3], workDir);
  EXPECT_EQ(r[5], r[4]) << "the program leads a session of its own";
  EXPECT_EQ(r[6], "SigBlk:\t0000000000000000");
  EXPECT_EQ(r[7], "SigIgn:\t0000000000000000");
  // A login's file mode mask and soft limits, not the service's.
  EXPECT_EQ(r[8], "0022");
  EXPECT_EQ(r[9], "0");
  EXPECT_LE(std::stoul(r[10]), 1024u);
  // Its output goes to a stream of its own (the journal, or /dev/null where
  // there is none), never to the service's.
  std::error_code error;
  EXPECT_NE(r[11], std::filesystem::read_symlink("/proc/self/fd/1", error).string());
  // Only the standard streams (and ls's own listing) are open.
  std::set<std::string> fds(r.begin() + 12, r.end());
  fds.erase("3");
  EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2"}));
}

TEST(LogindConsoleTest, EnvironmentIsBuiltFromScratch) {
  Outbox out;
  {
    ServiceState service;
    ASSERT_TRUE(Launch("/bin/sh -c 'env > " + out.File("e.tmp") + "; mv " + out.File("e.tmp") +
                           " " + out.File("e") + "'",
                       out.Path()));
  }
  ASSERT_TRUE(posix_test::WaitForFile(out.File("e")));
  std::set<std::string> env;
  for (const std::string& line : Lines(posix_test::ReadFile(out.File("e")))) {
    if (line.rfind("PWD=", 0) != 0 && line.rfind("OLDPWD=", 0) != 0) env.insert(line);
  }
  std::unique_ptr<ConsoleUser> user = posix_test::X11SessionToken();
  EXPECT_EQ(env, (std::set<std::string>{
                     "HOME=" + user->home, "USER=" + user->userName, "LOGNAME=" + user->userName,
                     "SHELL=" + user->shell, "PATH=/usr/local/bin:/usr/bin:/bin",
                     "XDG_SESSION_ID=c7", "XDG_SESSION_TYPE=x11", "XDG_SESSION_CLASS=user",
                     "XDG_SEAT=seat0", "DISPLAY=:0"}));
}

TEST(LogindConsoleTest, WithoutWorkingDirectoryTheServicesOwnIsKept) {
  Outbox out;
  ASSERT_TRUE(Launch("/bin/sh -c 'pwd > " + out.File("p.tmp") + "; mv " + out.File("p.tmp") + " " +
                         out.File("p") + "'",
                     std::nullopt));
  ASSERT_TRUE(posix_test::WaitForFile(out.File("p")));
  EXPECT_EQ(posix_test::ReadFile(out.File("p")), std::filesystem::current_path().string() + "\n");
}

TEST(LogindConsoleTest, ArgumentsArriveAsTheShellSplitsThem) {
  Outbox out;
  std::string line = "/bin/sh -c 'printf \"%s|\" \"$@\" > " + out.File("a.tmp") + "; mv " +
                     out.File("a.tmp") + " " + out.File("a") + "' zero 'a b' \"c\\\"d\" e\\ f '$HOME'";
  ASSERT_TRUE(Launch(line, out.Path()));
  ASSERT_TRUE(posix_test::WaitForFile(out.File("a")));
  EXPECT_EQ(posix_test::ReadFile(out.File("a")), "a b|c\"d|e f|$HOME|");
}

// Without cgroups the program's first process is the child of the launch's
// keeper, which is the service's own child, so how it ended can be read;
// once the launch's record is let go, nothing is left to reap, whether the
// program ended before or after.
TEST(LogindConsoleTest, LeavesNoZombieBehind) {
  Outbox out;
  fakes::FakeEventLog log;
  const TempDir records;
  LogindConsole console(log, "vessik", PlacesWith(records));
  std::unique_ptr<ConsoleUser> user = posix_test::X11SessionToken();
  ASSERT_TRUE(user);
  const std::string line = "/bin/sh -c 'echo $PPID > " + out.File("pp.tmp") + "; mv " + out.File("pp.tmp") +
                           " " + out.File("pp") + "; sleep 1'";
  // One let go while it runs, one after it has ended.
  platform::StartAttempt early = console.Launch(*user, posix_test::LinuxLaunch(line, out.Path(), "Early", "/bin/sh"));
  platform::StartAttempt late = console.Launch(*user, posix_test::LinuxLaunch("/bin/true", out.Path(), "Late", "/bin/true"));
  ASSERT_TRUE(early.started && late.started);
  ASSERT_TRUE(posix_test::WaitForFile(out.File("pp")));
  const std::string keeper = posix_test::ReadFile(out.File("pp"));
  const std::string keeperStat = posix_test::ReadFile("/proc/" + keeper.substr(0, keeper.size() - 1) + "/stat");
  EXPECT_NE(keeperStat.find(") S " + std::to_string(::getpid()) + " "), std::string::npos) << keeperStat;
  const std::uint32_t earlyPid = early.started->FirstPid(), latePid = late.started->FirstPid();
  early.started.reset();
  while (late.started->Running()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  late.started.reset();
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(latePid)));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const std::string earlyKeeper = "/proc/" + keeper.substr(0, keeper.size() - 1);
  while ((std::filesystem::exists("/proc/" + std::to_string(earlyPid)) || std::filesystem::exists(earlyKeeper)) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(earlyPid)));
  EXPECT_FALSE(std::filesystem::exists(earlyKeeper)) << "the keeper was reaped";
}

// The launch runs exactly the file the check resolved, not the word searched
// for again from the working directory: "bin/app" with "bin" as working
// directory runs bin/app, not bin/bin/app.
TEST(LogindConsoleTest, RunsExactlyTheResolvedProgramFile) {
  Outbox out;
  ::mkdir(out.File("bin").c_str(), 0755);
  ::mkdir(out.File("bin/bin").c_str(), 0755);
  out.Write("bin/app", "#!/bin/sh\necho right > " + out.File("r.tmp") + "; mv " + out.File("r.tmp") + " " +
                           out.File("ran") + "\n", 0755);
  out.Write("bin/bin/app", "#!/bin/sh\necho wrong > " + out.File("r.tmp") + "; mv " + out.File("r.tmp") +
                               " " + out.File("ran") + "\n", 0755);
  ASSERT_TRUE(Attempt("bin/app", out.File("bin"), out.File("bin/app")).started);
  ASSERT_TRUE(posix_test::WaitForFile(out.File("ran")));
  EXPECT_EQ(posix_test::ReadFile(out.File("ran")), "right\n");
}

// A failed launch says why, in the system's words; with nothing resolved
// nothing is searched for.
TEST(LogindConsoleTest, AFailedLaunchKeepsTheOsError) {
  TempDir dir;
  dir.Write("plain-file", "#!/bin/sh\n", 0644);
  const platform::StartAttempt notExecutable = Attempt(dir.File("plain-file"), dir.Path(), dir.File("plain-file"));
  EXPECT_FALSE(notExecutable.started);
  EXPECT_EQ(notExecutable.osError, static_cast<std::uint32_t>(EACCES));
  EXPECT_EQ(notExecutable.osErrorText, std::strerror(EACCES));
  const platform::StartAttempt unresolved = Attempt("true", dir.Path(), "");
  EXPECT_FALSE(unresolved.started);
  EXPECT_EQ(unresolved.osError, static_cast<std::uint32_t>(ENOENT));
}

TEST(LogindConsoleTest, ProgramOnTheSearchPathIsFound) {
  EXPECT_TRUE(Launch("true", std::nullopt));
}

struct FailCase {
  const char* name;
  std::string (*commandLine)(const TempDir& dir);
  std::string (*workingDirectory)(const TempDir& dir);
  bool needsRoot;
};

class NotCreatedTest : public testing::TestWithParam<FailCase> {};

TEST_P(NotCreatedTest, IsNotCreated) {
  if (GetParam().needsRoot && !posix_test::IsRoot()) {
    GTEST_SKIP() << "needs root to launch as another user";
  }
  Outbox dir;
  dir.Write("plain-file", "#!/bin/sh\n", 0644);
  dir.Write("root-only", "#!/bin/sh\n", 0700);
  EXPECT_FALSE(Launch(GetParam().commandLine(dir), GetParam().workingDirectory(dir)));
}

std::string Here(const TempDir& dir) { return dir.Path(); }

INSTANTIATE_TEST_SUITE_P(
    Cases, NotCreatedTest,
    testing::Values(
        FailCase{"MissingProgram", [](const TempDir& d) { return d.File("none"); }, &Here, false},
        FailCase{"NotExecutable", [](const TempDir& d) { return d.File("plain-file"); }, &Here,
                 false},
        FailCase{"ExecutableByRootOnly", [](const TempDir& d) { return d.File("root-only"); },
                 &Here, true},
        FailCase{"FolderAsProgram", [](const TempDir& d) { return d.Path(); }, &Here, false},
        FailCase{"NotOnSearchPath", [](const TempDir&) { return std::string("no-such-tool-x"); },
                 &Here, false},
        FailCase{"MissingWorkingDirectory", [](const TempDir&) { return std::string("/bin/true"); },
                 [](const TempDir& d) { return d.File("gone"); }, false},
        FailCase{"EmptyWorkingDirectory", [](const TempDir&) { return std::string("/bin/true"); },
                 [](const TempDir&) { return std::string(); }, false},
        FailCase{"OpenQuote", [](const TempDir&) { return std::string("'/bin/true"); }, &Here,
                 false},
        FailCase{"EmptyLine", [](const TempDir&) { return std::string(); }, &Here, false},
        FailCase{"BlankLine", [](const TempDir&) { return std::string(" \t "); }, &Here, false},
        FailCase{"EmptyProgramWord", [](const TempDir&) { return std::string("'' -x"); }, &Here,
                 false}),
    [](const testing::TestParamInfo<FailCase>& c) { return std::string(c.param.name); });

}  // namespace
