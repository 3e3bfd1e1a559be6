// HangSeconds with X11 windows, end to end: the service at the tests' tick
// on the session's display (an Xvfb of the test's own, no window manager)
// starts vessik-agent as the console user; a window that answers pings for
// ten seconds and then stops handling events is ended, logged, counted and
// started again, while a window that never lists _NET_WM_PING and one that
// goes on answering are left running.
#include <signal.h>

#include <thread>

#include "tests/e2e/linux/x11_hang_fixture.h"
#include "tests/x11/x_server.h"

namespace e2e {
namespace {

const char kStatusPath[] = "/run/vessik/status.json";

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
