// The Linux window probe over the real agent and a real X server: it starts
// the agent for an X11 console session, returns the agent's answer to the
// check before, starts an agent that ended or kept silent again after its
// pause, ends it for another console user or session and on Stop, and
// starts none where there is no X11 session. Its clock is the test's.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/posix/console/x11_window_probe.h"
#include "tests/x11/x_server.h"

namespace {

using platform::posix::ConsoleUser;
using platform::posix::X11ProbeSources;
using platform::posix::X11WindowProbe;
using x11_test::PingWindow;
using x11_test::XServer;
using Clock = std::chrono::steady_clock;

// The console as the test says it is, and the test's clock.
struct World {
  std::string display;
  std::string session = "c1";
  std::string type = "x11";
  bool someone = true;
  Clock::time_point now{};
};

X11ProbeSources SourcesOf(World& world) {
  X11ProbeSources sources;
  sources.consoleUser = [&world]() -> std::unique_ptr<ConsoleUser> {
    if (!world.someone) return nullptr;
    const x11_test::AgentUser agent = x11_test::TheAgentUser();
    auto user = std::make_unique<ConsoleUser>();
    user->uid = agent.uid;
    user->gid = agent.gid;
    user->groups = {agent.gid};
    user->userName = "kiosk";
    user->home = "/nonexistent";
    user->shell = "/bin/sh";
    user->sessionId = world.session;
    user->sessionType = world.type;
    user->sessionClass = "user";
    user->seat = "seat0";
    user->display = world.display;
    return user;
  };
  sources.lookUpConsole = [&world, consoleUser = sources.consoleUser] {
    platform::posix::ConsoleLookup lookup;
    lookup.user = consoleUser();
    lookup.description.counts = lookup.user != nullptr;
    lookup.description.sessionClass = "user";
    lookup.description.sessionType = world.type;
    return lookup;
  };
  sources.now = [&world] { return world.now; };
  return sources;
}

class X11ProbeTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Started()) GTEST_SKIP() << "needs Xvfb";
    world_.display = x_.Display();
  }

  // One check, a second after the one before on the probe's clock, asking
  // about `pids` whoever the agent runs as (askedAs_ records whom); the
  // agent is given a moment to answer before the next.
  platform::WindowReport Check(const std::vector<std::uint32_t>& pids, std::chrono::seconds later = std::chrono::seconds(1)) {
    world_.now += later;
    platform::WindowReport report = probe_.Probe([&](const platform::SessionUser& agentUser) {
      askedAs_.push_back(agentUser);
      return pids;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return report;
  }

  // Checks until one hears the agent; false after many.
  bool CheckUntilHeard(const std::vector<std::uint32_t>& pids, platform::WindowReport& report) {
    for (int i = 0; i < 40; ++i) {
      report = Check(pids);
      if (report.heard) return true;
    }
    return false;
  }

  static bool Reaped(pid_t pid) {
    for (int i = 0; i < 100 && !x11_test::Gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return x11_test::Gone(pid);
  }

  XServer x_;
  World world_;
  std::vector<platform::SessionUser> askedAs_;
  X11WindowProbe probe_{VESSIK_AGENT, "/nonexistent", SourcesOf(world_)};
};

TEST_F(X11ProbeTest, TheFirstCheckStartsTheAgentAndTheNextHearsItsAnswer) {
  PingWindow window(VESSIK_PING_WINDOW, x_.Display(), {});
  ASSERT_GT(window.Pid(), 0);
  const std::vector<std::uint32_t> pids{static_cast<std::uint32_t>(window.Pid())};
  EXPECT_FALSE(Check(pids).heard) << "nothing is heard before the agent answered";
  EXPECT_GT(probe_.AgentPid(), 0);
  platform::WindowReport report;
  ASSERT_TRUE(CheckUntilHeard(pids, report));
  ASSERT_EQ(report.windows.size(), 1u);
  EXPECT_EQ(report.windows.front().pid, pids.front());
  EXPECT_TRUE(report.windows.front().answering);
  const pid_t agent = probe_.AgentPid();
  probe_.Stop();
  EXPECT_EQ(probe_.AgentPid(), -1);
  EXPECT_TRUE(Reaped(agent)) << "the agent is ended and reaped";
}

TEST_F(X11ProbeTest, AnAgentThatEndedIsStartedAgainAfterItsPause) {
  platform::WindowReport report;
  ASSERT_TRUE(CheckUntilHeard({}, report));
  const pid_t first = probe_.AgentPid();
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  for (int i = 0; i < 100 && !x11_test::Ended(first); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // What it answered before it ended may still be heard once.
  Check({});
  EXPECT_EQ(probe_.AgentPid(), -1) << "the ended agent is let go";
  EXPECT_TRUE(Reaped(first));
  Check({}, std::chrono::seconds(8));
  EXPECT_EQ(probe_.AgentPid(), -1) << "not again within ten seconds";
  Check({}, std::chrono::seconds(2));
  EXPECT_GT(probe_.AgentPid(), 0);
  EXPECT_NE(probe_.AgentPid(), first);
  EXPECT_TRUE(CheckUntilHeard({}, report));
}

// An agent that is stopped says nothing: after a minute of silence it is
// ended and, after its pause, another is started.
TEST_F(X11ProbeTest, AnAgentThatKeepsSilentIsEndedAndAnotherStarted) {
  platform::WindowReport report;
  ASSERT_TRUE(CheckUntilHeard({}, report));
  const pid_t silent = probe_.AgentPid();
  ASSERT_EQ(::kill(silent, SIGSTOP), 0);
  // What it answered before it stopped may still be heard once.
  Check({});
  EXPECT_FALSE(Check({}, std::chrono::seconds(30)).heard);
  EXPECT_EQ(probe_.AgentPid(), silent) << "half a minute of silence is borne";
  EXPECT_FALSE(Check({}, std::chrono::seconds(31)).heard);
  EXPECT_EQ(probe_.AgentPid(), -1);
  EXPECT_TRUE(Reaped(silent)) << "a stopped agent is ended too";
  Check({}, std::chrono::seconds(10));
  EXPECT_GT(probe_.AgentPid(), 0);
  EXPECT_TRUE(CheckUntilHeard({}, report));
}

TEST_F(X11ProbeTest, AnotherSessionOrDisplayGetsAnAgentOfItsOwnAtOnce) {
  platform::WindowReport report;
  ASSERT_TRUE(CheckUntilHeard({}, report));
  const pid_t first = probe_.AgentPid();
  world_.session = "c2";
  Check({});
  EXPECT_TRUE(Reaped(first));
  const pid_t second = probe_.AgentPid();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  XServer other;
  ASSERT_TRUE(other.Started());
  world_.display = other.Display();
  Check({});
  EXPECT_TRUE(Reaped(second));
  EXPECT_GT(probe_.AgentPid(), 0);
  EXPECT_TRUE(CheckUntilHeard({}, report));
}

// The agent is asked only as the console user in the console session, and
// once that session changes nothing the old agent said is heard: its
// answer about a window of the old session is gone with it.
TEST_F(X11ProbeTest, AnotherSessionsAgentIsAskedAsItsUserAndHearsNothingOfTheOld) {
  PingWindow window(VESSIK_PING_WINDOW, x_.Display(), {});
  ASSERT_GT(window.Pid(), 0);
  const std::vector<std::uint32_t> pids{static_cast<std::uint32_t>(window.Pid())};
  platform::WindowReport report;
  ASSERT_TRUE(CheckUntilHeard(pids, report));
  const std::string uid = std::to_string(x11_test::TheAgentUser().uid);
  ASSERT_FALSE(askedAs_.empty());
  EXPECT_EQ(askedAs_.back(), (platform::SessionUser{uid, "c1"}));
  // The old agent has had time to answer the last question; the session
  // changes before the next check.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  world_.session = "c2";
  EXPECT_FALSE(Check(pids).heard) << "the old agent's answer is not heard after the change";
  EXPECT_EQ(askedAs_.back(), (platform::SessionUser{uid, "c2"}));
  ASSERT_TRUE(CheckUntilHeard(pids, report));
  EXPECT_EQ(askedAs_.back(), (platform::SessionUser{uid, "c2"}));
}

// Any client may name any process in _NET_WM_PID: a window claiming a
// process the check did not ask about is not reported.
TEST_F(X11ProbeTest, AWindowClaimingAProcessNotAskedAboutIsNotReported) {
  PingWindow own(VESSIK_PING_WINDOW, x_.Display(), {});
  PingWindow claiming(VESSIK_PING_WINDOW, x_.Display(), {"--answer-for", "0", "--claim-pid", "1"});
  ASSERT_GT(own.Pid(), 0);
  ASSERT_GT(claiming.Pid(), 0);
  const std::vector<std::uint32_t> pids{static_cast<std::uint32_t>(own.Pid())};
  platform::WindowReport report;
  // Past the agent's five seconds for an unanswered ping.
  const auto until = Clock::now() + std::chrono::seconds(7);
  while (Clock::now() < until) {
    ASSERT_TRUE(CheckUntilHeard(pids, report));
    for (const platform::WindowAnswer& answer : report.windows) {
      EXPECT_EQ(answer.pid, pids.front());
      EXPECT_TRUE(answer.answering);
    }
  }
}

TEST_F(X11ProbeTest, NoAgentRunsWithoutAnX11Session) {
  platform::WindowReport report;
  ASSERT_TRUE(CheckUntilHeard({}, report));
  const pid_t agent = probe_.AgentPid();
  world_.type = "wayland";
  askedAs_.clear();
  EXPECT_FALSE(Check({}).heard);
  EXPECT_EQ(probe_.AgentPid(), -1);
  EXPECT_TRUE(Reaped(agent));
  world_.someone = false;
  EXPECT_FALSE(Check({}).heard);
  EXPECT_EQ(probe_.AgentPid(), -1);
  EXPECT_TRUE(askedAs_.empty()) << "no launch is listed where nothing is asked";
}

TEST_F(X11ProbeTest, DescribeSaysPingsWithTheAgentAndNoAgentWithout) {
  const platform::WindowTesting testing = probe_.Describe();
  EXPECT_EQ(testing.test, platform::WindowTest::NetWmPing);
  EXPECT_TRUE(testing.watchdog);
  EXPECT_EQ(probe_.AgentPid(), -1) << "describing starts nothing";
  X11WindowProbe missing{"/nonexistent/vessik-agent", "/nonexistent", SourcesOf(world_)};
  EXPECT_EQ(missing.Describe().why, platform::WhyNoWindowTest::NoAgent);
  world_.type = "wayland";
  EXPECT_EQ(probe_.Describe().why, platform::WhyNoWindowTest::Wayland);
}

}  // namespace
