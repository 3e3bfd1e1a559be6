// A change of console user, end to end with X11 windows: user A's program
// with HangSeconds keeps running while user B takes the console on a
// display of B's own, although a window there names A's program in
// _NET_WM_PID and never answers a ping. The agent now runs as B, and is asked only about B's
// launches: what B's windows say cannot end A's program, nothing is logged
// as not responding, and the entry is not started again as B.
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/linux/x11_hang_fixture.h"
#include "tests/x11/x_server.h"

namespace e2e {
namespace {

// The real uid of process `pid`, or -1 when it is gone.
long UidOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Uid:", 0) == 0) return std::stol(line.substr(4));
  }
  return -1;
}

// The processes running the program file at `path` as `uid`.
std::vector<pid_t> ProcessesOf(const std::string& path, uid_t uid) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "exe", error).string() != path) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (UidOf(pid) == static_cast<long>(uid)) found.push_back(pid);
  }
  return found;
}

// The agent the service starts, beside the tests' build of it.
std::string AgentPath() { return std::filesystem::path(VESSIK_BINARY).parent_path() / "vessik-agent"; }

// A program run as `account` on `display`, as a program of that user's
// session would be; killed and reaped when this goes.
class ProgramOf {
 public:
  ProgramOf(const Account& account, const std::string& display, std::vector<std::string> words) {
    std::string displayEntry = "DISPLAY=" + display;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    char* envp[] = {displayEntry.data(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp);
      ::_exit(127);
    }
  }
  ~ProgramOf() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ProgramOf(const ProgramOf&) = delete;
  ProgramOf& operator=(const ProgramOf&) = delete;

 private:
  pid_t pid_ = -1;
};

TEST_F(HangService, ANewConsoleUsersWindowCannotEndTheOldUsersProgram) {
  // Each user's session has an X server of its own, as after a switch of
  // users: on B's, the claiming window is the only one naming A's program.
  x11_test::XServer displayOfA;
  x11_test::XServer displayOfB;
  if (!displayOfA.Started() || !displayOfB.Started()) GTEST_SKIP() << "needs Xvfb";
  CaptureSyslog();
  const Account a = NobodyAccount();
  const Account b = AddAccount("vessik-e2e-b");
  WriteSession("user", displayOfA.Display());
  WriteConfig("[OPTIONS]\nStartDelay=0\n" + Section("Answers", ""));
  StartService();
  // The first launch comes on the sixth tick; A's agent on the check after.
  ASSERT_TRUE(WaitUntil([&] { return ReadyPid(ReadyPath("Answers")) > 0; }, Ticks(18)));
  const pid_t program = ReadyPid(ReadyPath("Answers"));
  ASSERT_EQ(UidOf(program), static_cast<long>(a.uid));
  ASSERT_TRUE(WaitUntil([&] { return !ProcessesOf(AgentPath(), a.uid).empty(); }, Ticks(6)));

  // B takes the console, A stays logged in behind, and a program of B's
  // puts up a window that claims A's program's pid and never handles an
  // event.
  WriteSeat({{"c1", a, "user", displayOfA.Display()}, {"c2", b, "user", displayOfB.Display()}}, "c2");
  const std::string claims = ProgramFolder() + "/ping-window-claims";
  std::filesystem::copy_file(VESSIK_PING_WINDOW, claims);
  ProgramOf claiming(b, displayOfB.Display(),
                     {claims, "--answer-for", "0", "--claim-pid", std::to_string(program), "--ready",
                      ReadyPath("Claims")});
  ASSERT_TRUE(WaitUntil([&] { return ReadyPid(ReadyPath("Claims")) > 0; }, Seconds(20)));
  ASSERT_TRUE(WaitUntil(
      [&] { return !ProcessesOf(AgentPath(), b.uid).empty() && ProcessesOf(AgentPath(), a.uid).empty(); },
      Ticks(6)))
      << "the agent runs as B, and A's has ended";

  // Ten hang seconds after the five an unanswered ping takes, with room for
  // the agent's start and the checks that would end and start again: forty
  // five checks see A's program left alone.
  std::string notResponding;
  const auto watched = Clock::now();
  while (Since(watched) < Ticks(45)) {
    const std::string entry = NextSyslog(Span(250));
    if (Contains(entry, "did not respond")) notResponding = entry;
  }
  EXPECT_EQ(notResponding, "");
  EXPECT_EQ(::kill(program, 0), 0) << "A's program still runs";
  EXPECT_EQ(ProcessesOf(ProgramPath("Answers"), a.uid), std::vector<pid_t>{program});
  EXPECT_TRUE(ProcessesOf(ProgramPath("Answers"), b.uid).empty()) << "the entry was not started as B";
  const std::string status = StatusLineOf("Answers");
  EXPECT_TRUE(Contains(status, "\"launches\":1") && Contains(status, "\"hangs\":0")) << status;
  EXPECT_FALSE(ProcessesOf(AgentPath(), b.uid).empty()) << "B's agent was there throughout";
}

}  // namespace
}  // namespace e2e
