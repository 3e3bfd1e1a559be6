// The tick with HangSeconds: which processes the agent is asked about, and a
// launch that stops responding ended whole, logged once, counted, and
// started again once it has gone.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_console.h"
#include "fakes/fake_event_log.h"
#include "fakes/fake_process_table.h"
#include "fakes/fake_program_files.h"
#include "fakes/fake_window_probe.h"
#include "fakes/test_code_pages.h"
#include "platform/message_ids.h"
#include "supervision/supervision_tick.h"

namespace {

using supervision::tRItem;
using supervision::tRList;

const fakes::Cp1252CodePage kCodePage;
const supervision::WindowsCommandLineRules kWindows(kCodePage);

// A console whose earlier launches are adopted: "Panel" (HangSeconds=10,
// processes 100 and 101) and "Clock" (no HangSeconds, process 300).
struct HangFixture : testing::Test {
  fakes::FakeProcessTable table;
  fakes::FakeConsole console;
  fakes::FakeProgramFiles files;
  fakes::FakeEventLog log;
  fakes::FakeWindowProbe probe;
  std::int64_t steady = 1000;
  supervision::TickBindings os{table,   console, files, kWindows, &log, "Vessik.exe", nullptr,
                               supervision::kTickInterval, &probe, [this] { return steady; }};
  tRList list;
  std::uint16_t countdown = 0;
  std::shared_ptr<fakes::FakeLaunch> panelLaunch =
      std::make_shared<fakes::FakeLaunch>(fakes::FakeLaunch{true, {100, 101}, 100, {}});
  std::shared_ptr<fakes::FakeLaunch> clockLaunch =
      std::make_shared<fakes::FakeLaunch>(fakes::FakeLaunch{true, {300}, 300, {}});

  tRItem& Add(const std::string& name, const std::string& commandLine, const std::string& hangSeconds) {
    tRItem& item = list.Add(std::make_unique<tRItem>(
        supervision::EntrySettings{
            .name = name, .section = name, .commandLine = commandLine, .hangSeconds = hangSeconds},
        kWindows));
    files.Exists(item.Program.candidates);
    return item;
  }
  void SetUp() override {
    table.processes = {fakes::Running(4, "C:\\Windows\\explorer.exe"), fakes::Running(100, "C:\\Apps\\panel.exe"),
                       fakes::Running(101, "C:\\Apps\\helper.exe"), fakes::Running(300, "C:\\Apps\\clock.exe")};
    console.launchesKeepRunning = true;
    console.earlier["Panel"] = panelLaunch;
    console.earlier["Clock"] = clockLaunch;
  }
  void Adopt() { supervision::AdoptStartedPrograms(list, console); }
  // One check, five seconds after the last.
  void Tick() {
    supervision::SupervisionTick(countdown, list, os);
    steady += 5;
  }
  std::vector<std::string> HangEntries() { return log.EntriesWithId(platform::kProgramNotRespondingMessageId); }
};

platform::WindowReport Windows(std::vector<platform::WindowAnswer> answers) { return {true, std::move(answers)}; }

TEST_F(HangFixture, AHungLaunchIsEndedWholeLoggedOnceAndStartedAgainOnTheNextCheck) {
  tRItem& panel = Add("Panel", "C:\\Apps\\panel.exe", "10");
  Add("Clock", "C:\\Apps\\clock.exe", "");
  Adopt();
  // Every window hung, the clock's too: only the panel's launch is judged.
  probe.report = Windows({{1, 100, false}, {2, 101, false}, {3, 300, false}});
  Tick();
  Tick();
  EXPECT_EQ(panelLaunch->endAllCalls, 0);
  Tick();  // ten seconds after the first failing check
  EXPECT_EQ(panelLaunch->endAllCalls, 1);
  EXPECT_EQ(clockLaunch->endAllCalls, 0);
  EXPECT_EQ(panel.Status.Hangs(), 1u);
  EXPECT_EQ(HangEntries(),
            std::vector<std::string>{"Vessik.exe|The program of [Panel] did not respond for 10 seconds and was ended."});
  // Only the processes of the launch judged were asked about.
  ASSERT_FALSE(probe.asked.empty());
  EXPECT_EQ(probe.asked.back(), (std::vector<std::uint32_t>{100, 101}));

  table.processes.erase(table.processes.begin() + 1, table.processes.begin() + 3);
  Tick();
  ASSERT_EQ(console.launches.size(), 1u);
  EXPECT_EQ(console.launches[0].entryName, "Panel");
  EXPECT_EQ(console.launches[0].hangSeconds, 10u);
  EXPECT_EQ(HangEntries().size(), 1u);
  EXPECT_EQ(table.openHandles, 0);
  EXPECT_EQ(console.openTokens, 0);
}

TEST_F(HangFixture, ALaunchThatTakesTimeToEndIsToldAgainAndNothingStartsBesideIt) {
  tRItem& panel = Add("Panel", "C:\\Apps\\panel.exe", "10");
  Adopt();
  panelLaunch->endAllEnds = false;
  probe.report = Windows({{1, 100, false}});
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(panelLaunch->endAllCalls, 1);
  for (int i = 0; i < 6; ++i) Tick();
  EXPECT_EQ(panelLaunch->endAllCalls, 7);
  EXPECT_TRUE(console.launches.empty());
  EXPECT_EQ(HangEntries().size(), 1u);
  EXPECT_EQ(panel.Status.Hangs(), 1u);

  panelLaunch->running = false;
  table.processes.resize(1);
  Tick();
  EXPECT_EQ(console.launches.size(), 1u);
}

TEST_F(HangFixture, AWatchdogThatStopsPingingEndsTheLaunch) {
  Add("Panel", "C:\\Apps\\panel.exe", "10");
  Adopt();
  panelLaunch->watchdogPings = 2;
  Tick();
  panelLaunch->watchdogPings = 1;
  Tick();
  Tick();
  EXPECT_EQ(panelLaunch->endAllCalls, 0);
  Tick();  // ten seconds after the last ping
  EXPECT_EQ(panelLaunch->endAllCalls, 1);
  EXPECT_EQ(HangEntries().size(), 1u);
}

TEST_F(HangFixture, WithoutHangSecondsNothingIsAskedOrEnded) {
  tRItem& panel = Add("Panel", "C:\\Apps\\panel.exe", "9");
  Add("Clock", "C:\\Apps\\clock.exe", "");
  Adopt();
  probe.report = Windows({{1, 100, false}, {3, 300, false}});
  panelLaunch->watchdogPings = 1;
  for (int i = 0; i < 20; ++i) Tick();
  EXPECT_TRUE(probe.asked.empty());
  EXPECT_EQ(panelLaunch->endAllCalls, 0);
  EXPECT_EQ(panel.Status.Hangs(), 0u);
  EXPECT_EQ(console.launches.size(), 0u);
}

// An agent that cannot be reached judges nothing; the watchdog still does.
TEST_F(HangFixture, NoProbeOrASilentAgentJudgesNoWindow) {
  Add("Panel", "C:\\Apps\\panel.exe", "10");
  Adopt();
  probe.report = platform::WindowReport{};
  for (int i = 0; i < 10; ++i) Tick();
  os.windows = nullptr;
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(panelLaunch->endAllCalls, 0);
  EXPECT_EQ(probe.asked.size(), 10u);
}

// Another console user's agent is never asked about a launch, so windows
// on that user's display that claim its processes end nothing; a launch
// whose user is not known is asked of nobody; where windows cannot be
// judged, no launch's processes are even listed.
struct WhoseAgentCase {
  const char* name;
  platform::SessionUser launchRunsAs;
  std::optional<platform::SessionUser> agentUser;  // nullopt: cannot judge windows
  std::vector<std::uint32_t> asked;                // on the first check, when any
  bool ended;
};

TEST_F(HangFixture, TheAgentIsAskedOnlyAboutLaunchesOfItsOwnUserAndSession) {
  const platform::SessionUser alice{"alice", "1"};
  const WhoseAgentCase cases[] = {
      {"its own user's launch", alice, alice, {100, 101}, true},
      {"another user's launch", {"bob", "1"}, alice, {}, false},
      {"the same user's launch in another session", {"alice", "2"}, alice, {}, false},
      {"a launch whose user is not known", {}, alice, {}, false},
      {"a launch whose session is not known", {"alice", ""}, alice, {}, false},
      {"an agent whose user is not known", {}, platform::SessionUser{}, {}, false},
      {"windows that cannot be judged", alice, std::nullopt, {}, false},
  };
  for (const WhoseAgentCase& c : cases) {
    SCOPED_TRACE(c.name);
    list = tRList();
    probe.asked.clear();
    panelLaunch = std::make_shared<fakes::FakeLaunch>(fakes::FakeLaunch{true, {100, 101}, 100, {}});
    panelLaunch->runsAs = c.launchRunsAs;
    console.earlier["Panel"] = panelLaunch;
    Add("Panel", "C:\\Apps\\panel.exe", "10");
    Adopt();
    probe.agentUser = c.agentUser;
    // Windows that claim the launch's processes and never answer.
    probe.report = Windows({{1, 100, false}, {2, 101, false}});
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_EQ(panelLaunch->endAllCalls > 0, c.ended);
    if (c.agentUser) {
      ASSERT_FALSE(probe.asked.empty());
      EXPECT_EQ(probe.asked.front(), c.asked);
    } else {
      EXPECT_TRUE(probe.asked.empty());
      EXPECT_EQ(panelLaunch->processesCalls, 0) << "no process is listed for a question never asked";
      EXPECT_EQ(panelLaunch->holdsCalls, 0);
    }
  }
}

// Two judged launches of two users: the agent hears only about its own
// user's, and its answer about the other user's process counts for nothing.
TEST_F(HangFixture, AnAnswerAboutAProcessNotAskedCountsForNothing) {
  Add("Panel", "C:\\Apps\\panel.exe", "10");
  Add("Clock", "C:\\Apps\\clock.exe", "10");
  clockLaunch->runsAs = {"bob", "2"};
  Adopt();
  probe.report = Windows({{1, 100, true}, {3, 300, false}});
  for (int i = 0; i < 6; ++i) Tick();
  ASSERT_FALSE(probe.asked.empty());
  EXPECT_EQ(probe.asked.back(), (std::vector<std::uint32_t>{100, 101}));
  EXPECT_EQ(clockLaunch->endAllCalls, 0);
  EXPECT_EQ(panelLaunch->endAllCalls, 0);
  EXPECT_TRUE(HangEntries().empty());
}

// A judged check reads each judged launch's own list once and asks nothing
// of the machine's other processes, however many run: here 2,000 of
// another user's, and an entry whose program is missing, so the check takes
// its snapshot anyway.
TEST_F(HangFixture, AJudgedCheckListsEachJudgedLaunchOnceAndAsksNothingOfOtherProcesses) {
  Add("Panel", "C:\\Apps\\panel.exe", "10");
  Add("Clock", "C:\\Apps\\clock.exe", "");
  Add("Gone", "C:\\Apps\\gone.exe", "");
  Adopt();
  for (std::uint32_t pid = 5000; pid < 7000; ++pid) {
    table.processes.push_back(fakes::Running(pid, "C:\\Users\\bob\\shell" + std::to_string(pid % 7) + ".exe"));
  }
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(table.snapshotsTaken, 3);
  EXPECT_EQ(panelLaunch->processesCalls, 3);
  EXPECT_EQ(clockLaunch->processesCalls, 0) << "a launch nobody judges is not listed";
  EXPECT_TRUE(panelLaunch->holdsAsked.empty());
  EXPECT_TRUE(clockLaunch->holdsAsked.empty());
  ASSERT_EQ(probe.asked.size(), 3u);
  EXPECT_EQ(probe.asked.back(), (std::vector<std::uint32_t>{100, 101}));
}

// Judging needs no snapshot: while every entry's launch runs, none is taken.
TEST_F(HangFixture, JudgingTakesNoSnapshotWhileEveryLaunchRuns) {
  Add("Panel", "C:\\Apps\\panel.exe", "10");
  Add("Clock", "C:\\Apps\\clock.exe", "");
  Adopt();
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(table.snapshotsTaken, 0);
  EXPECT_EQ(probe.asked.size(), 3u);
}

// Two judged launches: a hung window counts only for the launch whose list
// holds its process.
TEST_F(HangFixture, AWindowCountsOnlyForTheLaunchThatListsItsProcess) {
  Add("Panel", "C:\\Apps\\panel.exe", "10");
  Add("Clock", "C:\\Apps\\clock.exe", "10");
  Adopt();
  probe.report = Windows({{1, 100, true}, {3, 300, false}});
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(probe.asked.back(), (std::vector<std::uint32_t>{100, 101, 300}));
  EXPECT_EQ(clockLaunch->endAllCalls, 1);
  EXPECT_EQ(panelLaunch->endAllCalls, 0);
}

}  // namespace
