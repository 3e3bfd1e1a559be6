#include <gtest/gtest.h>

#include <map>
#include <new>

#include "fakes/fake_console.h"
#include "fakes/fake_event_log.h"
#include "fakes/fake_process_table.h"
#include "fakes/fake_program_files.h"
#include "fakes/test_code_pages.h"
#include "platform/message_ids.h"
#include "supervision/supervision_tick.h"

namespace {

using fakes::FakeConsole;
using fakes::FakeProcessTable;
using supervision::tRItem;
using supervision::tRList;

const fakes::Cp1252CodePage kCodePage;
const supervision::WindowsCommandLineRules kWindows(kCodePage);
const char kPanel[] = "C:\\Apps\\panel.exe";

struct TickFixture : testing::Test {
  FakeProcessTable table;
  FakeConsole console;
  fakes::FakeProgramFiles files;
  supervision::TickBindings os{table, console, files, kWindows};
  tRList list;
  std::uint16_t countdown = 0;

  // `name`: the entry's name and section; empty: "entry1", "entry2"...
  tRItem& Add(const std::string& commandLine, std::string name = "") {
    if (name.empty()) name = "entry" + std::to_string(list.Count() + 1);
    tRItem& item = list.Add(std::make_unique<tRItem>(
        supervision::EntrySettings{.name = name, .section = name, .commandLine = commandLine}, kWindows));
    files.Exists(item.Program.candidates);
    return item;
  }
  void SetRunning(bool running, const std::string& path = kPanel) {
    table.processes = {fakes::Running(4, "C:\\Windows\\explorer.exe")};
    if (running) table.processes.push_back(fakes::Running(100, path));
  }
  void Tick() { supervision::SupervisionTick(countdown, list, os); }
};

// One row per supervision tick: is the program running, what the console
// does, and what the entry's miss count and the launch count are afterwards.
struct Step {
  bool running;
  int missAfter;
  std::size_t launchesAfter;
};

void RunScript(TickFixture& f, tRItem& entry, const std::vector<Step>& steps) {
  int n = 0;
  for (const Step& step : steps) {
    ++n;
    f.SetRunning(step.running);
    f.Tick();
    EXPECT_EQ(entry.MissCount, step.missAfter) << "tick " << n;
    EXPECT_EQ(f.console.launches.size(), step.launchesAfter) << "tick " << n;
  }
  EXPECT_EQ(f.table.openHandles, 0);
  EXPECT_EQ(f.console.openTokens, 0);
}

TEST_F(TickFixture, MissingProgramIsStartedOnTheSixthTickAndSeenAgain) {
  tRItem& entry = Add(kPanel);
  console.launchesKeepRunning = true;
  RunScript(*this, entry, {{true, 0, 0}, {false, 1, 0}, {false, 2, 0}, {false, 3, 0}, {false, 4, 0},
                           {false, 5, 0}, {false, 5, 1},   // launched, count stays at 5
                           {false, 0, 1},                  // its launch is alive: running
                           {true, 0, 1}, {true, 0, 1}});
  EXPECT_EQ(console.launches[0].commandLine, kPanel);
  EXPECT_EQ(console.launches[0].workingDirectory, std::optional<std::string>("C:\\Apps"));
}

// What a launch started is kept while it runs and counts as the program
// running, whatever the process table says; once it has ended it is let go,
// and the next launch keeps its own.
TEST_F(TickFixture, WhatALaunchStartedIsKeptWhileItRunsThenReplaced) {
  tRItem& entry = Add(kPanel);
  console.launchesKeepRunning = true;
  RunScript(*this, entry, {{false, 1, 0}, {false, 2, 0}, {false, 3, 0}, {false, 4, 0}, {false, 5, 0},
                           {false, 5, 1}, {false, 0, 1}, {false, 0, 1}});
  ASSERT_NE(entry.Launched, nullptr);
  const platform::StartedProgram* first = entry.Launched.get();
  console.started.back()->running = false;  // the whole launch has ended
  RunScript(*this, entry, {{false, 1, 1}});
  EXPECT_EQ(entry.Launched, nullptr);
  EXPECT_EQ(console.StartedAlive(), 0);
  RunScript(*this, entry, {{false, 2, 1}, {false, 3, 1}, {false, 4, 1}, {false, 5, 1}, {false, 5, 2}});
  ASSERT_NE(entry.Launched, nullptr);
  EXPECT_NE(entry.Launched.get(), first);
  EXPECT_EQ(console.StartedAlive(), 1);
  list = tRList();
  EXPECT_EQ(console.StartedAlive(), 0);
}

// A check resolves an entry's program file once, also when it then starts it.
TEST_F(TickFixture, AProgramFileIsResolvedOncePerCheck) {
  tRItem& entry = Add(kPanel);
  RunScript(*this, entry, {{false, 1, 0}, {false, 2, 0}, {false, 3, 0}, {false, 4, 0}, {false, 5, 0}});
  EXPECT_EQ(files.resolutions, 5);
  RunScript(*this, entry, {{false, 5, 1}});
  EXPECT_EQ(files.resolutions, 6);
}

TEST_F(TickFixture, NoSnapshotWhileEveryEntrysLaunchRuns) {
  Add(kPanel);
  Add("notepad");
  console.launchesKeepRunning = true;
  for (int i = 0; i < 6; ++i) Tick();
  ASSERT_EQ(console.launches.size(), 2u);
  const int taken = table.snapshotsTaken;
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(table.snapshotsTaken, taken);
  EXPECT_EQ(console.launches.size(), 2u);
  console.started.front()->running = false;
  Tick();
  EXPECT_EQ(table.snapshotsTaken, taken + 1);
}

// Only programs that exist and that ordinary users could change are named,
// each with its entry.
TEST_F(TickFixture, ProgramsOrdinaryUsersCanChangeAreNamed) {
  Add("C:\\Apps\\safe.exe", "Safe");
  Add("C:\\Users\\Public\\kiosk.exe /full", "Kiosk");
  Add("C:\\Gone\\app.exe", "Gone");
  Add("notepad", "Bare");
  files.files = {{"C:\\Apps\\safe.exe", "C:\\Apps\\safe.exe"},
                 {"C:\\Users\\Public\\kiosk.exe", "C:\\Users\\Public\\kiosk.exe"}};
  files.changeable = {{"C:\\Users\\Public\\kiosk.exe", "Users may write it."},
                      {"C:\\Gone\\app.exe", "Users may write it."}};
  EXPECT_EQ(supervision::ProgramsUsersCanChange(list, files),
            std::vector<std::string>{"The program of [Kiosk] can be changed by ordinary users: Users may write it."});
}

// An earlier run's launch that still runs is adopted at start: the entry is
// not started a second time.
TEST_F(TickFixture, AStartedProgramFromAnEarlierRunIsAdopted) {
  tRItem& entry = Add(kPanel, "Panel");
  console.earlier["Panel"] = std::make_shared<fakes::FakeLaunch>();
  supervision::AdoptStartedPrograms(list, console);
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_TRUE(console.launches.empty());
  console.earlier["Panel"]->running = false;
  RunScript(*this, entry, {{false, 1, 0}, {false, 2, 0}, {false, 3, 0}, {false, 4, 0}, {false, 5, 0},
                           {false, 5, 1}});
  EXPECT_EQ(console.launches[0].entryName, "Panel");
}

TEST_F(TickFixture, FailedCreateStartsTheCountAgain) {
  tRItem& entry = Add(kPanel);
  console.createSucceeds = false;
  RunScript(*this, entry, {{false, 1, 0}, {false, 2, 0}, {false, 3, 0}, {false, 4, 0}, {false, 5, 0},
                           {false, 0, 1}, {false, 1, 1}, {false, 2, 1}, {false, 3, 1}, {false, 4, 1},
                           {false, 5, 1}, {false, 0, 2}});
}

TEST_F(TickFixture, NobodyAtTheConsoleRetriesEveryTickUntilSomeoneLogsOn) {
  tRItem& entry = Add(kPanel);
  console.userLoggedOn = false;
  RunScript(*this, entry, {{false, 1, 0}, {false, 2, 0}, {false, 3, 0}, {false, 4, 0}, {false, 5, 0},
                           {false, 5, 0}, {false, 5, 0}, {false, 5, 0}});
  console.userLoggedOn = true;
  RunScript(*this, entry, {{false, 5, 1}, {true, 0, 1}});
}

TEST_F(TickFixture, ArgumentsAndQuotesDoNotCauseAnInstanceStorm) {
  tRItem& entry = Add("\"C:\\Program Files\\App\\app.exe\" /x");
  const std::string path = "C:\\Program Files\\App\\app.exe";
  console.onCreated = [&](const platform::LaunchOptions&) { SetRunning(true, path); };
  for (int i = 0; i < 6; ++i) {
    SetRunning(false);
    Tick();
  }
  ASSERT_EQ(console.launches.size(), 1u);
  EXPECT_EQ(console.launches[0].workingDirectory, std::optional<std::string>("C:\\Program Files\\App"));
  for (int i = 0; i < 20; ++i) {
    SetRunning(true, path);
    Tick();
  }
  EXPECT_EQ(console.launches.size(), 1u);
  EXPECT_EQ(entry.MissCount, 0);
}

TEST_F(TickFixture, BareProgramNameStartsInTheServicesOwnDirectory) {
  Add("notepad");
  for (int i = 0; i < 6; ++i) Tick();
  ASSERT_EQ(console.launches.size(), 1u);
  EXPECT_EQ(console.launches[0].workingDirectory, std::nullopt);
}

TEST_F(TickFixture, CountdownTicksTakeNoSnapshot) {
  Add(kPanel);
  countdown = 3;
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(countdown, 0);
  EXPECT_EQ(table.snapshotsTaken, 0);
  Tick();
  EXPECT_EQ(table.snapshotsTaken, 1);
}

TEST_F(TickFixture, DefaultDelayLaunchesOnceOnTick21WhenTheProgramAppearsOnTick22) {
  tRItem& entry = Add(kPanel);
  countdown = 15;
  for (int tick = 1; tick <= 25; ++tick) {
    SetRunning(tick >= 22);
    Tick();
    EXPECT_EQ(console.launches.size(), tick >= 21 ? 1u : 0u) << "tick " << tick;
  }
  EXPECT_EQ(entry.MissCount, 0);
}

TEST_F(TickFixture, TwoEntriesWithOneCommandLineAreSupervisedIndependently) {
  tRItem& a = Add(kPanel);
  tRItem& b = Add(kPanel);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_TRUE(console.launches.empty());
  Tick();
  EXPECT_EQ(console.launches.size(), 2u);  // one tick starts two instances
  SetRunning(true);
  Tick();
  EXPECT_EQ(a.MissCount, 0);
  EXPECT_EQ(b.MissCount, 0);
}

TEST_F(TickFixture, EmptyWatchListTakesNoSnapshot) {
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_EQ(table.snapshotsTaken, 0);
}

TEST_F(TickFixture, FailedSnapshotCountsEveryEntryAbsent) {
  tRItem& entry = Add(kPanel);
  SetRunning(true);
  table.snapshotFails = true;
  Tick();
  EXPECT_EQ(entry.MissCount, 1);
}

TEST_F(TickFixture, RunningInAnySessionOrByFileNameCounts) {
  tRItem& full = Add(kPanel);
  tRItem& bare = Add("panel.exe");
  tRItem& empty = Add("");
  table.processes = {{7, "panel.exe", std::nullopt, false}};  // opening refused: file name only
  files.impostors = {7};  // and its image's identity cannot be had either
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(full.MissCount, 3);
  EXPECT_EQ(bare.MissCount, 0);
  EXPECT_EQ(empty.MissCount, 3);
  files.impostors.clear();  // its file's identity proves it, whatever its name lacks
  Tick();
  EXPECT_EQ(full.MissCount, 0);
  table.processes.push_back({9, "x.exe", std::nullopt, true});  // opened, path unreadable: ""
  Tick();
  EXPECT_EQ(empty.MissCount, 0);
}

TEST_F(TickFixture, AnErrorEndsTheTickKeepsEarlierChangesAndReleasesEverything) {
  tRItem& first = Add("C:\\a.exe");
  tRItem& second = Add(kPanel);
  tRItem& third = Add("C:\\c.exe");
  first.MissCount = 2;
  second.MissCount = 5;
  third.MissCount = 1;
  console.fault = [](const std::string& call) {
    if (call == "Launch") throw std::bad_alloc();
  };
  EXPECT_THROW(Tick(), std::bad_alloc);
  EXPECT_EQ(first.MissCount, 3);
  EXPECT_EQ(second.MissCount, 5);
  EXPECT_EQ(third.MissCount, 1);
  EXPECT_EQ(table.openHandles, 0);
  EXPECT_EQ(console.openTokens, 0);
  console.fault = nullptr;
  Tick();
  EXPECT_EQ(third.MissCount, 2);
}

// One viewer per screen: each entry keeps its own launch, and the process
// one entry's launch holds never stands in for the other's.
TEST_F(TickFixture, TwoEntriesForOneFileEachComeBackOnTheirOwn) {
  tRItem& one = Add("C:\\Apps\\view.exe /screen 1");
  tRItem& two = Add("C:\\Apps\\view.exe /screen 2");
  console.launchesKeepRunning = true;
  std::uint32_t nextPid = 200;
  console.onCreated = [&](const platform::LaunchOptions&) {
    table.processes.push_back(fakes::Running(nextPid, "C:\\Apps\\view.exe"));
    console.pendingHolds = {nextPid++};
  };
  for (int i = 0; i < 8; ++i) Tick();
  ASSERT_EQ(console.launches.size(), 2u);
  EXPECT_EQ(one.MissCount, 0);
  // [One]'s viewer crashes; [Two]'s runs on.
  console.started[0]->running = false;
  table.processes.erase(table.processes.begin());
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(one.MissCount, 5);
  EXPECT_EQ(two.MissCount, 0);
  EXPECT_EQ(console.launches.size(), 2u);
  Tick();
  ASSERT_EQ(console.launches.size(), 3u);
  EXPECT_EQ(console.launches[2].commandLine, "C:\\Apps\\view.exe /screen 1");
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(console.launches.size(), 3u);
  EXPECT_EQ(one.MissCount, 0);
  EXPECT_EQ(two.MissCount, 0);
}

// What a launch is given: the resolved file to run and, for an unquoted path
// with blanks, the file named as the application with its folder to start
// in; where none of the spellings exists, the whole path, never a prefix.
TEST_F(TickFixture, LaunchOptionsNameTheResolvedFile) {
  const char kBlanks[] = "C:\\Program Files\\App\\app.exe";
  struct Case {
    const char* commandLine;
    std::map<std::string, std::string> files;
    const char* programFile;
    const char* applicationName;
    std::optional<std::string> directory;
  };
  const std::vector<Case> cases = {
      {kPanel, {{kPanel, kPanel}}, kPanel, "", "C:\\Apps"},
      {"C:/Apps/panel.exe -x", {{"C:/Apps/panel.exe", kPanel}}, kPanel, kPanel, "C:\\Apps"},
      {kBlanks, {{kBlanks, kBlanks}, {"C:\\Program.exe", "C:\\Program.exe"}}, kBlanks, kBlanks,
       "C:\\Program Files\\App"},
      {"C:\\Program Files\\App\\app.exe /x", {{kBlanks, kBlanks}}, kBlanks, kBlanks, "C:\\Program Files\\App"},
      {kBlanks, {}, "", kBlanks, "C:\\"},
      {"C:\\Apps\\gone.exe", {}, "", "", "C:\\Apps"},
      {"notepad", {}, "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const tRItem entry(supervision::EntrySettings{.name = "App", .section = "App", .commandLine = c.commandLine},
                       kWindows);
    files.files = c.files;
    const platform::LaunchOptions options = supervision::LaunchOptionsFor(entry, files, kWindows);
    EXPECT_EQ(options.commandLine, c.commandLine);
    EXPECT_EQ(options.programFile, c.programFile) << c.commandLine;
    EXPECT_EQ(options.applicationName, c.applicationName) << c.commandLine;
    EXPECT_EQ(options.workingDirectory, c.directory) << c.commandLine;
  }
}

// The words a POSIX launch runs the program with are those the watch list
// split the line into when it loaded; a Windows launch starts its line whole.
TEST(LaunchOptionsTest, CarryTheWordsSplitWhenTheListLoaded) {
  const supervision::PosixCommandLineRules posix;
  fakes::FakeProgramFiles files;
  struct Case {
    const char* commandLine;
    const supervision::CommandLineRules& rules;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"/usr/bin/panel --title 'two words' \"x\"", posix, {"/usr/bin/panel", "--title", "two words", "x"}},
      {"/usr/bin/panel 'unbalanced", posix, {}},
      {"C:\\Apps\\panel.exe /x", kWindows, {}},
  };
  for (const Case& c : cases) {
    const tRItem entry(supervision::EntrySettings{.name = "App", .section = "App", .commandLine = c.commandLine},
                       c.rules);
    EXPECT_EQ(supervision::LaunchOptionsFor(entry, files, c.rules).argumentWords, c.words) << c.commandLine;
  }
}

// A failed launch keeps the OS's error on the entry and writes one event
// entry under the executable's name; the same error again writes none,
// another error or a failure after a successful start writes one more.
TEST_F(TickFixture, AFailedLaunchKeepsItsErrorAndIsLoggedOncePerError) {
  fakes::FakeEventLog log;
  os.eventLog = &log;
  os.eventSource = "Vessik.exe";
  tRItem& entry = Add(kPanel, "Panel");
  console.createSucceeds = false;
  const auto launchFailures = [&] { return log.EntriesWithId(platform::kLaunchFailedMessageId); };
  const auto launchOnce = [&] {
    entry.MissCount = supervision::kLaunchThreshold;
    Tick();
  };
  launchOnce();
  ASSERT_TRUE(entry.LastLaunch.has_value());
  EXPECT_EQ(entry.LastLaunch->outcome, supervision::LaunchOutcome::NotCreated);
  EXPECT_EQ(entry.LastLaunch->osError, 2u);
  EXPECT_EQ(entry.LastLaunch->osErrorText, "The system cannot find the file specified.\r\n");
  const std::string notFound =
      "Vessik.exe|The program of [Panel] could not be started: error 2 (The system cannot find the file "
      "specified). Command line: C:\\Apps\\panel.exe";
  EXPECT_EQ(launchFailures(), std::vector<std::string>{notFound});
  launchOnce();
  launchOnce();
  EXPECT_EQ(launchFailures().size(), 1u);
  console.createError = 5;
  console.createErrorText = "Access is denied.\r\n";
  launchOnce();
  ASSERT_EQ(launchFailures().size(), 2u);
  EXPECT_EQ(launchFailures()[1],
            "Vessik.exe|The program of [Panel] could not be started: error 5 (Access is denied). Command line: "
            "C:\\Apps\\panel.exe");
  console.userLoggedOn = false;  // no token is no failed launch
  launchOnce();
  EXPECT_EQ(entry.LastLaunch->outcome, supervision::LaunchOutcome::NoToken);
  console.userLoggedOn = true;
  console.createSucceeds = true;
  launchOnce();
  EXPECT_EQ(entry.LastLaunch->outcome, supervision::LaunchOutcome::Created);
  console.createSucceeds = false;
  launchOnce();
  EXPECT_EQ(launchFailures().size(), 3u);
}

}  // namespace

namespace {

using platform::LaunchEnd;

// One entry across time: its launch ends before the next check, or after a
// check saw it, or was found again after a restart; the program file runs
// elsewhere or not. What the next checks do with it.
struct AcrossTime {
  const char* name;
  LaunchEnd end;
  bool seenAliveFirst;   // a check saw the launch alive before it ended
  bool foundAgain;       // the launch was found again at the service's start
  bool fileRunsElsewhere;
  // After the check that finds it ended:
  int missAfter;
  supervision::LaunchOutcome lastOutcome;
  const char* logged;  // the event-log entry, or "" for none
};

constexpr LaunchEnd kHandedOverToNothing{LaunchEnd::How::Exited, 0, 0};
constexpr LaunchEnd kFailedLeavingAHelper{LaunchEnd::How::Exited, 1, 1};
constexpr LaunchEnd kKilled{LaunchEnd::How::Signalled, 9, 0};
constexpr LaunchEnd kCrashedOnWindows{LaunchEnd::How::Exited, 0xC0000005, 3};

const char kPanelLine[] = " Command line: C:\\Apps\\panel.exe";

class AcrossTimeTest : public TickFixture, public testing::WithParamInterface<AcrossTime> {};

TEST_P(AcrossTimeTest, ALaunchThatEndedBeforeAnyCheckSawItIsAFailedStart) {
  const AcrossTime& c = GetParam();
  fakes::FakeEventLog log;
  os.eventLog = &log;
  os.eventSource = "Vessik.exe";
  tRItem& entry = Add(kPanel, "Panel");
  console.launchesKeepRunning = true;
  if (c.foundAgain) {
    console.earlier["Panel"] = std::make_shared<fakes::FakeLaunch>(fakes::FakeLaunch{true, {}, 0, {}});
    supervision::AdoptStartedPrograms(list, console);
  } else {
    entry.MissCount = supervision::kLaunchThreshold;
    SetRunning(false);
    Tick();
    ASSERT_EQ(console.launches.size(), 1u);
  }
  if (c.seenAliveFirst || c.foundAgain) {
    Tick();
    ASSERT_EQ(entry.MissCount, 0);
  }
  platform::StartedProgram* launched = entry.Launched.get();
  ASSERT_NE(launched, nullptr);
  const auto launch = c.foundAgain ? console.earlier["Panel"] : console.started.back();
  launch->running = false;
  launch->end = c.end;
  SetRunning(c.fileRunsElsewhere);
  Tick();
  EXPECT_EQ(entry.Launched, nullptr);
  EXPECT_EQ(console.StartedAlive(), 0);
  EXPECT_EQ(entry.MissCount, c.missAfter);
  ASSERT_EQ(entry.LastLaunch.has_value(), !c.foundAgain);
  if (entry.LastLaunch) {
    EXPECT_EQ(entry.LastLaunch->outcome, c.lastOutcome);
  }
  const std::vector<std::string> logged =
      std::string(c.logged).empty() ? std::vector<std::string>{}
                                    : std::vector<std::string>{std::string("Vessik.exe|") + c.logged + kPanelLine};
  EXPECT_EQ(log.Entries(), logged);
}

using supervision::LaunchOutcome;

INSTANTIATE_TEST_SUITE_P(
    Table, AcrossTimeTest,
    testing::Values(
        AcrossTime{"EndedAtOnceWithNothingLeft", kHandedOverToNothing, false, false, false, 1,
                   LaunchOutcome::EndedAtOnce,
                   "The program of [Panel] ended before a check saw it running (exit code 0); it is started again "
                   "after five more missing checks."},
        AcrossTime{"EndedAtOnceLeavingAHelper", kFailedLeavingAHelper, false, false, false, 1,
                   LaunchOutcome::EndedAtOnce,
                   "The program of [Panel] ended before a check saw it running (exit code 1, leaving 1 process, "
                   "which does not count); it is started again after five more missing checks."},
        AcrossTime{"KilledAtOnce", kKilled, false, false, false, 1, LaunchOutcome::EndedAtOnce,
                   "The program of [Panel] ended before a check saw it running (signal 9); it is started again "
                   "after five more missing checks."},
        AcrossTime{"CrashedAtOnceOnWindows", kCrashedOnWindows, false, false, false, 1,
                   LaunchOutcome::EndedAtOnce,
                   "The program of [Panel] ended before a check saw it running (exit code 0xC0000005, leaving 3 "
                   "processes, which do not count); it is started again after five more missing checks."},
        // Its launcher handed over to a process of the program's own file.
        AcrossTime{"EndedAtOnceButTheFileRuns", kHandedOverToNothing, false, false, true, 0,
                   LaunchOutcome::Created, ""},
        // Seen alive, then ended: the program went away, which is no failed
        // start; it is counted missing as any program is.
        AcrossTime{"EndedAfterACheckSawIt", kFailedLeavingAHelper, true, false, false, 1, LaunchOutcome::Created,
                   ""},
        AcrossTime{"FoundAgainThenEnded", kFailedLeavingAHelper, false, true, false, 1, LaunchOutcome::Created,
                   ""}),
    [](const testing::TestParamInfo<AcrossTime>& row) { return std::string(row.param.name); });

// A program that always ends at once is started every six checks (25 to 30
// seconds), never on every check; its end is logged once while it keeps
// ending the same way, again when the way changes and again after it ran.
TEST_F(TickFixture, AProgramThatEndsAtOnceIsPacedAndLoggedOncePerOutcome) {
  fakes::FakeEventLog log;
  os.eventLog = &log;
  tRItem& entry = Add(kPanel, "Panel");
  const auto launchFailures = [&] { return log.EntriesWithId(platform::kLaunchFailedMessageId); };
  const auto endAll = [&](LaunchEnd end) {
    for (auto& launch : console.started) {
      launch->running = false;
      launch->end = end;
    }
  };
  SetRunning(false);
  std::vector<std::size_t> launchTicks;
  for (int tick = 1; tick <= 36; ++tick) {
    endAll(kFailedLeavingAHelper);
    const std::size_t before = console.launches.size();
    Tick();
    if (console.launches.size() != before) launchTicks.push_back(static_cast<std::size_t>(tick));
  }
  EXPECT_EQ(launchTicks, (std::vector<std::size_t>{6, 12, 18, 24, 30, 36}));
  EXPECT_EQ(launchFailures().size(), 1u);
  EXPECT_TRUE(entry.Status.Failing());
  for (int tick = 0; tick < 6; ++tick) {
    endAll(kKilled);
    Tick();
  }
  EXPECT_EQ(launchFailures().size(), 2u);
  // It runs for a while (the launch made on the last check stays): the next
  // failure of the first kind is news again.
  console.started.back()->running = true;
  console.launchesKeepRunning = true;
  for (int tick = 0; tick < 7; ++tick) Tick();
  ASSERT_NE(entry.Launched, nullptr);
  EXPECT_EQ(entry.MissCount, 0);
  console.launchesKeepRunning = false;
  endAll(kFailedLeavingAHelper);
  for (int tick = 0; tick < 8; ++tick) {
    endAll(kFailedLeavingAHelper);
    Tick();
  }
  EXPECT_EQ(launchFailures().size(), 3u);
}

}  // namespace

namespace {

// A crash loop: each launch is seen running, then ends within a minute. The
// entry's rise to failing is logged once however long the loop lasts, with
// how the last launch ended, and its fall once when a launch lasts; each
// ended launch leaves how it ended on the entry.
TEST_F(TickFixture, FailingIsLoggedOnceWhenItBeginsAndOnceWhenItEnds) {
  fakes::FakeEventLog log;
  os.eventLog = &log;
  os.eventSource = "Vessik.exe";
  tRItem& entry = Add(kPanel, "Panel");
  console.launchesKeepRunning = true;
  SetRunning(false);
  std::int64_t clock = 1000;
  os.now = [&clock] { return clock; };
  const auto tick = [&] {
    clock += 5;
    Tick();
  };
  for (int round = 0; round < 5; ++round) {
    entry.MissCount = supervision::kLaunchThreshold;
    tick();                            // launched
    tick();                            // seen running
    console.started.back()->running = false;
    console.started.back()->end = kKilled;
    tick();                            // found ended
    ASSERT_TRUE(entry.Status.LastEnd().has_value());
    EXPECT_EQ(entry.Status.LastEnd()->how, LaunchEnd::How::Signalled);
    EXPECT_EQ(entry.Status.LastEnd()->code, 9u);
  }
  EXPECT_TRUE(entry.Status.Failing());
  EXPECT_EQ(entry.Status.Restarts(), 4u);
  EXPECT_EQ(log.EntriesWithId(platform::kProgramFailingMessageId),
            std::vector<std::string>{"Vessik.exe|The program of [Panel] is failing: its last 3 launches each ended "
                                     "within a minute of starting (the last: signal 9)." +
                                     std::string(kPanelLine)});
  entry.MissCount = supervision::kLaunchThreshold;
  tick();
  for (int i = 0; i < 14; ++i) tick();  // this launch lasts over a minute
  EXPECT_FALSE(entry.Status.Failing());
  EXPECT_EQ(log.EntriesWithId(platform::kProgramRecoveredMessageId),
            std::vector<std::string>{"Vessik.exe|The program of [Panel] is no longer failing: a launch has lasted "
                                     "or it runs again." + std::string(kPanelLine)});
  EXPECT_EQ(log.EntriesWithId(platform::kProgramFailingMessageId).size(), 1u);
}

}  // namespace
