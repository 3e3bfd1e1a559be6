// HangSeconds with X11 windows, end to end: the service at the tests' tick
// on the session's display (an Xvfb of the test's own, no window manager)
// starts vessik-agent as the console user; a window that answers pings for
// ten seconds and then stops handling events is ended, logged, counted and
// started again, while a window that never lists _NET_WM_PING and one that
// goes on answering are left running.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"
#include "tests/x11/x_server.h"

namespace e2e {
namespace {

const char kStatusPath[] = "/run/vessik/status.json";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The status file's line of entry `name`, "" when there is none.
std::string StatusLineOf(const std::string& name) {
  std::istringstream lines(ReadAll(kStatusPath));
  for (std::string line; std::getline(lines, line);) {
    if (Contains(line, "\"name\":\"" + name + "\"")) return line;
  }
  return {};
}

// The pid a ping window wrote when its window came up, or -1.
pid_t ReadyPid(const std::string& path) {
  std::ifstream in(path);
  long pid = -1;
  return in >> pid ? static_cast<pid_t>(pid) : -1;
}

class HangService : public LinuxServiceTest {
 protected:
  // A copy of the window program in the fixture's program folder, and the
  // section that runs it with `arguments`, its window reporting to
  // out/<name>.pid.
  std::string Section(const std::string& name, const std::string& arguments) {
    const std::string program = ProgramFolder() + "/ping-window-" + name;
    std::filesystem::copy_file(VESSIK_PING_WINDOW, program);
    ::chmod(program.c_str(), 0755);
    return "[" + name + "]\nexe=" + program + " " + arguments + " --ready " + ReadyPath(name) + "\nHangSeconds=10\n";
  }
  std::string ReadyPath(const std::string& name) const { return ProgramFolder() + "/../out/" + name + ".pid"; }
};

TEST_F(HangService, AWindowThatStopsAnsweringIsEndedAndStartedAgainAndOnlyIt) {
  x11_test::XServer x;
  if (!x.Started()) GTEST_SKIP() << "needs Xvfb";
  CaptureSyslog();
  WriteSession("user", x.Display());
  WriteConfig("[OPTIONS]\nStartDelay=0\n" + Section("Hangs", "--answer-for 10") + Section("NoPing", "--no-ping") +
              Section("Answers", ""));
  StartService();
  // The first launches come on the sixth tick.
  ASSERT_TRUE(WaitUntil([&] { return ReadyPid(ReadyPath("Hangs")) > 0; }, Ticks(18)));
  ASSERT_TRUE(WaitUntil([&] { return ReadyPid(ReadyPath("NoPing")) > 0 && ReadyPid(ReadyPath("Answers")) > 0; },
                        Ticks(6)));
  const auto started = Clock::now();
  const pid_t hung = ReadyPid(ReadyPath("Hangs"));
  const pid_t noPing = ReadyPid(ReadyPath("NoPing"));
  const pid_t answers = ReadyPid(ReadyPath("Answers"));

  // Ten seconds of answers, five before an unanswered ping counts, ten of
  // not responding, a check to end it and one to start it again: about 27
  // ticks; the wait is generous.
  std::string logged;
  const bool restarted = WaitUntil(
      [&] {
        for (std::string entry = NextSyslog(Span(0)); !entry.empty(); entry = NextSyslog(Span(0))) {
          if (Contains(entry, "The program of [Hangs] did not respond")) logged = entry;
        }
        const pid_t now = ReadyPid(ReadyPath("Hangs"));
        return now > 0 && now != hung;
      },
      Ticks(90));
  ASSERT_TRUE(restarted) << ReadAll(kStatusPath);
  EXPECT_NE(::kill(hung, 0), 0) << "the hung launch was ended";
  for (int i = 0; i < 10 && logged.empty(); ++i) {
    const std::string entry = NextSyslog(Ticks(1));
    if (Contains(entry, "The program of [Hangs] did not respond")) logged = entry;
  }
  EXPECT_TRUE(Contains(logged, "The program of [Hangs] did not respond for 10 seconds and was ended.")) << logged;
  EXPECT_EQ(logged.rfind("<27>", 0), 0u) << "an error entry: " << logged;
  EXPECT_TRUE(WaitUntil([] { return Contains(StatusLineOf("Hangs"), "\"hangs\":1"); }, Ticks(3)))
      << StatusLineOf("Hangs");

  // About forty checks in all for the windows that cannot be judged or go
  // on answering: neither is ever ended.
  const Span watched = Since(started);
  if (watched < Ticks(42)) std::this_thread::sleep_for(Ticks(42) - watched);
  EXPECT_EQ(ReadyPid(ReadyPath("NoPing")), noPing);
  EXPECT_EQ(::kill(noPing, 0), 0);
  EXPECT_EQ(ReadyPid(ReadyPath("Answers")), answers);
  EXPECT_EQ(::kill(answers, 0), 0);
  EXPECT_TRUE(Contains(StatusLineOf("NoPing"), "\"hangs\":0")) << StatusLineOf("NoPing");
  EXPECT_TRUE(Contains(StatusLineOf("Answers"), "\"hangs\":0")) << StatusLineOf("Answers");
}

}  // namespace
}  // namespace e2e
