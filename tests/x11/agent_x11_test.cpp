// vessik-agent against a real X server (Xvfb, no window manager), started
// and asked as the service does (x11_agent_process.h): a window that
// answers pings for ten seconds and then stops handling events is reported
// answering, then not answering; a window that does not list _NET_WM_PING,
// and one of a process not asked about, are never reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/posix/console/x11_agent_process.h"
#include "tests/x11/x_server.h"

namespace {

using platform::posix::AgentAnswer;
using platform::posix::X11AgentProcess;
using x11_test::PingWindow;
using x11_test::XServer;

std::unique_ptr<X11AgentProcess> StartAgent(const XServer& x, std::shared_ptr<platform::posix::ChildReaper> reaper) {
  const x11_test::AgentUser user = x11_test::TheAgentUser();
  return X11AgentProcess::Start({VESSIK_AGENT, {"DISPLAY=" + x.Display()}, user.uid, user.gid, {user.gid}},
                                std::move(reaper), std::make_shared<platform::posix::DescriptorCloser>());
}

TEST(AgentX11Test, AWindowThatStopsHandlingEventsIsReportedNotAnsweringAndOnlyPingableWindowsAskedAboutAreReported) {
  XServer x;
  if (!x.Started()) GTEST_SKIP() << "needs Xvfb";
  PingWindow hangs(VESSIK_PING_WINDOW, x.Display(), {"--answer-for", "10"});
  PingWindow noPing(VESSIK_PING_WINDOW, x.Display(), {"--no-ping"});
  PingWindow notAsked(VESSIK_PING_WINDOW, x.Display(), {});
  ASSERT_GT(hangs.Pid(), 0);
  ASSERT_GT(noPing.Pid(), 0);
  ASSERT_GT(notAsked.Pid(), 0);
  auto reaper = std::make_shared<platform::posix::ChildReaper>();
  std::unique_ptr<X11AgentProcess> agent = StartAgent(x, reaper);
  ASSERT_TRUE(agent);

  const std::vector<std::uint32_t> pids{static_cast<std::uint32_t>(hangs.Pid()),
                                        static_cast<std::uint32_t>(noPing.Pid())};
  int answering = 0, notAnswering = 0, answers = 0;
  bool answeringAfterNotAnswering = false;
  // Asked twice a second, as a fast check would: the window answers for ten
  // seconds, and five more pass before an unanswered ping counts. A minute
  // is far more than that takes.
  for (std::uint32_t sequence = 1; sequence <= 120 && notAnswering < 4; ++sequence) {
    ASSERT_TRUE(agent->Ask({sequence, pids}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(agent->Running());
    const std::optional<AgentAnswer> answer = agent->TakeAnswer(sequence);
    if (!answer) continue;
    ++answers;
    for (const platform::WindowAnswer& window : answer->windows) {
      ASSERT_EQ(window.pid, static_cast<std::uint32_t>(hangs.Pid())) << "only the pingable window asked about";
      ASSERT_NE(window.window, 0u);
      if (window.answering) {
        ++answering;
        answeringAfterNotAnswering = answeringAfterNotAnswering || notAnswering > 0;
      } else {
        ++notAnswering;
      }
    }
  }
  EXPECT_GT(answers, 0) << "the agent answers questions";
  // It refused a debugger: the files of its /proc folder (its memory
  // among them) are root's, not its user's; the folder itself keeps the
  // user's id. The service, as root, talks to it over the channel.
  struct stat entry {};
  ASSERT_EQ(::stat(("/proc/" + std::to_string(agent->Pid()) + "/mem").c_str(), &entry), 0);
  EXPECT_EQ(entry.st_uid, 0u) << "the console user could attach to the agent";
  EXPECT_GE(answering, 10) << "answering while it handles events (ten seconds of questions)";
  EXPECT_GE(notAnswering, 4) << "not answering once it stopped";
  EXPECT_FALSE(answeringAfterNotAnswering);
  EXPECT_TRUE(agent->Running()) << "the agent ends nothing, itself included";
  EXPECT_FALSE(x11_test::Ended(hangs.Pid())) << "the agent ends nothing";
}

// A window that catches up answers the ping it was sent and counts as
// answering again; stopping it stands in for a hang the program recovers
// from.
TEST(AgentX11Test, AWindowThatCatchesUpIsAnsweringAgain) {
  XServer x;
  if (!x.Started()) GTEST_SKIP() << "needs Xvfb";
  PingWindow window(VESSIK_PING_WINDOW, x.Display(), {});
  ASSERT_GT(window.Pid(), 0);
  auto reaper = std::make_shared<platform::posix::ChildReaper>();
  std::unique_ptr<X11AgentProcess> agent = StartAgent(x, reaper);
  ASSERT_TRUE(agent);
  const std::vector<std::uint32_t> pids{static_cast<std::uint32_t>(window.Pid())};
  std::uint32_t sequence = 0;
  // The last judgement of the window, after up to `questions` questions or
  // once it is `until`.
  const auto judge = [&](int questions, bool until) {
    std::optional<bool> last;
    for (int i = 0; i < questions && last != until; ++i) {
      agent->Ask({++sequence, pids});
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const std::optional<AgentAnswer> answer = agent->TakeAnswer(sequence);
      if (answer && answer->windows.size() == 1) last = answer->windows.front().answering;
    }
    return last;
  };
  EXPECT_EQ(judge(20, true), std::optional<bool>(true));
  ::kill(window.Pid(), SIGSTOP);
  EXPECT_EQ(judge(60, false), std::optional<bool>(false));
  ::kill(window.Pid(), SIGCONT);
  EXPECT_EQ(judge(20, true), std::optional<bool>(true));
}

TEST(AgentX11Test, TheAgentEndsWhenTheDisplayGoes) {
  auto reaper = std::make_shared<platform::posix::ChildReaper>();
  std::unique_ptr<X11AgentProcess> agent;
  {
    XServer x;
    if (!x.Started()) GTEST_SKIP() << "needs Xvfb";
    agent = StartAgent(x, reaper);
    ASSERT_TRUE(agent);
    ASSERT_TRUE(agent->Ask({1, {}}));
    for (int i = 0; i < 100 && !agent->TakeAnswer(1); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (int i = 0; i < 100 && agent->Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(agent->Running());
}

// Started by hand with its end of a pair on descriptor 3, as the service's
// launch hands it over: closing the service's end ends the agent, cleanly.
TEST(AgentX11Test, TheAgentEndsWhenTheServiceClosesItsEnd) {
  XServer x;
  if (!x.Started()) GTEST_SKIP() << "needs Xvfb";
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  const std::string display = x.Display();
  const pid_t agent = ::fork();
  if (agent == 0) {
    ::dup2(ends[1], 3);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::execl(VESSIK_AGENT, "vessik-agent", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  const std::string question = platform::posix::QuestionText({1, {}});
  ASSERT_EQ(::send(ends[0], question.data(), question.size(), 0), static_cast<ssize_t>(question.size()));
  char answer[64] = {};
  ASSERT_GT(::recv(ends[0], answer, sizeof answer, 0), 0) << "it answers first";
  EXPECT_STREQ(answer, "answer 1\n");
  ::close(ends[0]);
  int status = -1;
  ASSERT_EQ(::waitpid(agent, &status, 0), agent);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
