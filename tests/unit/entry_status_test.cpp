// The per-entry status as the tick feeds it: check sequences through the real
// tick over the fakes, one check every tick of a fake clock. Every sequence
// reads the same with the service's 5-second tick and with a 1-second one:
// the rules count ticks, whatever a tick lasts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "fakes/fake_console.h"
#include "fakes/fake_process_table.h"
#include "fakes/fake_program_files.h"
#include "fakes/test_code_pages.h"
#include "supervision/supervision_tick.h"

namespace {

using supervision::EntryState;
using supervision::AttemptResult;
using supervision::RunningBy;

const fakes::Cp1252CodePage kCodePage;
const supervision::WindowsCommandLineRules kWindows(kCodePage);
const char kPanel[] = "C:\\Apps\\panel.exe";
constexpr std::int64_t kStart = 1'700'000'000;
constexpr std::uint32_t kFirstPid = 7000;

// What the world is like during a stretch of checks.
enum class World {
  Absent,         // nothing runs the program; launches end at once
  OtherProcess,   // some process the service did not start runs it
  LaunchesStay,   // nothing else runs it; what a launch starts keeps running
  LaunchesFail,   // nothing runs it; creating the process fails
  NobodyThere,    // nothing runs it; nobody is at the console
  LaunchesEnd,    // what earlier launches started ends now; later ones end at once
};

struct Stretch {
  int checks;
  World world;
  // After the stretch:
  EntryState state;
  RunningBy by;
  unsigned launches;
  AttemptResult last;
  bool failing;
  int missedChecks;
};

struct Sequence {
  const char* name;
  std::vector<Stretch> stretches;
};

struct StatusFixture {
  fakes::FakeProcessTable table;
  fakes::FakeConsole console;
  fakes::FakeProgramFiles files;
  std::int64_t now = kStart;
  // Seconds per tick.
  std::int64_t tick;
  supervision::TickBindings os{table, console, files, kWindows, nullptr, "", [this] { return now; },
                               std::chrono::seconds(tick)};
  supervision::tRList list;
  std::uint16_t countdown = 0;

  explicit StatusFixture(std::int64_t tickSeconds = 5) : tick(tickSeconds) {
    const supervision::tRItem& item = list.Add(std::make_unique<supervision::tRItem>(
        supervision::EntrySettings{.name = "panel", .section = "panel", .commandLine = kPanel}, kWindows));
    files.Exists(item.Program.candidates);
  }
  const supervision::EntryStatus& Status() { return list.Items(0).Status; }

  void Check(World world) {
    now += tick;
    table.processes = {fakes::Running(4, "C:\\Windows\\explorer.exe")};
    if (world == World::OtherProcess) table.processes.push_back(fakes::Running(100, kPanel));
    console.userLoggedOn = world != World::NobodyThere;
    console.createSucceeds = world != World::LaunchesFail;
    console.launchesKeepRunning = world == World::LaunchesStay;
    if (world == World::LaunchesEnd) {
      for (auto& launch : console.started) launch->running = false;
    }
    // The next launch's first process.
    console.pendingHolds = {kFirstPid + static_cast<std::uint32_t>(console.started.size())};
    supervision::SupervisionTick(countdown, list, os);
  }
};

// A sequence, and the seconds a tick lasts.
class EntryStatusSequences : public testing::TestWithParam<std::tuple<Sequence, std::int64_t>> {};

TEST_P(EntryStatusSequences, StatusAfterEachStretch) {
  StatusFixture f(std::get<1>(GetParam()));
  int stretch = 0;
  for (const Stretch& s : std::get<0>(GetParam()).stretches) {
    ++stretch;
    for (int i = 0; i < s.checks; ++i) f.Check(s.world);
    const supervision::EntryStatus& status = f.Status();
    EXPECT_EQ(status.State(), s.state) << "stretch " << stretch;
    EXPECT_EQ(status.By(), s.by) << "stretch " << stretch;
    EXPECT_EQ(status.Launches(), s.launches) << "stretch " << stretch;
    EXPECT_EQ(status.Last().result, s.last) << "stretch " << stretch;
    EXPECT_EQ(status.Failing(), s.failing) << "stretch " << stretch;
    EXPECT_EQ(status.MissedChecks(), s.missedChecks) << "stretch " << stretch;
  }
}

constexpr auto R = EntryState::Running;
constexpr auto M = EntryState::Missing;
constexpr auto W = EntryState::Waiting;

INSTANTIATE_TEST_SUITE_P(
    Table, EntryStatusSequences,
    testing::Combine(testing::Values(
        Sequence{"RunningByAnotherProcess",
                 {{3, World::OtherProcess, R, RunningBy::OtherProcess, 0, AttemptResult::None, false, 0}}},
        Sequence{"MissingCountsChecks",
                 {{3, World::Absent, M, RunningBy::None, 0, AttemptResult::None, false, 3}}},
        // The sixth missed check launches; the launch keeps running and is
        // seen as the service's own.
        Sequence{"LaunchCreated",
                 {{6, World::LaunchesStay, R, RunningBy::OwnLaunch, 1, AttemptResult::Created, false, 0},
                  {20, World::LaunchesStay, R, RunningBy::OwnLaunch, 1, AttemptResult::Created, false, 0}}},
        Sequence{"LaunchNotCreated",
                 {{6, World::LaunchesFail, M, RunningBy::None, 1, AttemptResult::NotCreated, false, 0},
                  {1, World::LaunchesFail, M, RunningBy::None, 1, AttemptResult::NotCreated, false, 1}}},
        Sequence{"NobodyAtTheConsole",
                 {{6, World::NobodyThere, W, RunningBy::None, 0, AttemptResult::NobodyAtConsole, false, 5},
                  {4, World::NobodyThere, W, RunningBy::None, 0, AttemptResult::NobodyAtConsole, false, 5},
                  {1, World::LaunchesStay, R, RunningBy::OwnLaunch, 1, AttemptResult::Created, false, 0}}},
        // Each launch ends before the next check: a start that failed, so
        // counting starts again and the next launch comes six checks later;
        // the third makes the entry failing.
        Sequence{"CrashLoopSetsFailing",
                 {{6, World::Absent, R, RunningBy::OwnLaunch, 1, AttemptResult::Created, false, 0},
                  {1, World::Absent, M, RunningBy::None, 1, AttemptResult::EndedAtOnce, false, 1},
                  {6, World::Absent, M, RunningBy::None, 2, AttemptResult::EndedAtOnce, false, 1},
                  {6, World::Absent, M, RunningBy::None, 3, AttemptResult::EndedAtOnce, true, 1}}},
        Sequence{"FailedCreatesSetFailing",
                 {{18, World::LaunchesFail, M, RunningBy::None, 3, AttemptResult::NotCreated, true, 0}}},
        // A launch that lasts twelve ticks (a minute at 5 s) clears the flag
        // (the fourth, made on the fifth check of the second stretch, is that
        // old on the seventeenth); a launch that hands over to another
        // process does so too once it is that old.
        Sequence{"LongLaunchClearsFailing",
                 {{19, World::Absent, M, RunningBy::None, 3, AttemptResult::EndedAtOnce, true, 1},
                  {16, World::LaunchesStay, R, RunningBy::OwnLaunch, 4, AttemptResult::Created, true, 0},
                  {1, World::LaunchesStay, R, RunningBy::OwnLaunch, 4, AttemptResult::Created, false, 0}}},
        Sequence{"HandOverClearsFailing",
                 {{19, World::Absent, M, RunningBy::None, 3, AttemptResult::EndedAtOnce, true, 1},
                  {5, World::Absent, R, RunningBy::OwnLaunch, 4, AttemptResult::Created, true, 0},
                  {11, World::OtherProcess, R, RunningBy::OtherProcess, 4, AttemptResult::Created, true, 0},
                  {1, World::OtherProcess, R, RunningBy::OtherProcess, 4, AttemptResult::Created, false, 0}}},
        // A launch that ran a while and then ended is not short.
        Sequence{"EndAfterTwelveTicksIsNotShort",
                 {{6, World::LaunchesStay, R, RunningBy::OwnLaunch, 1, AttemptResult::Created, false, 0},
                  {20, World::LaunchesStay, R, RunningBy::OwnLaunch, 1, AttemptResult::Created, false, 0},
                  {1, World::LaunchesEnd, M, RunningBy::None, 1, AttemptResult::Created, false, 1}}}),
                     testing::Values(std::int64_t{5}, std::int64_t{1})),
    [](const testing::TestParamInfo<std::tuple<Sequence, std::int64_t>>& row) {
      return std::string(std::get<0>(row.param).name) + "_Tick" + std::to_string(std::get<1>(row.param)) + "s";
    });

TEST(EntryStatus, KeepsThePidTheTimesAndTheOsError) {
  StatusFixture f;
  for (int i = 0; i < 3; ++i) f.Check(World::Absent);
  EXPECT_EQ(f.Status().MissingSince(), kStart + 5);
  for (int i = 0; i < 3; ++i) f.Check(World::LaunchesStay);
  EXPECT_EQ(f.Status().Pid(), kFirstPid);
  EXPECT_EQ(f.Status().Last().at, kStart + 30);
  EXPECT_EQ(f.Status().MissingSince(), 0);

  StatusFixture failing;
  for (int i = 0; i < 6; ++i) failing.Check(World::LaunchesFail);
  EXPECT_EQ(failing.Status().Last().osError, 2u);
  EXPECT_EQ(failing.Status().Last().osErrorText, "The system cannot find the file specified.");
  EXPECT_EQ(failing.Status().Pid(), 0u);
}

}  // namespace
