// When an entry counts as running, one table for the three rules: its own
// launch is alive (the binding decides; the fakes say what it decided), or a
// process that no other entry's alive launch holds runs its file, where the
// same file is proven by identity (the fake program files answer for it).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "fakes/fake_console.h"
#include "fakes/fake_process_table.h"
#include "fakes/fake_program_files.h"
#include "fakes/test_code_pages.h"
#include "supervision/supervision_tick.h"

namespace {

const fakes::Cp1252CodePage kCodePage;
const supervision::WindowsCommandLineRules kWindows(kCodePage);

const char kApp[] = "C:\\Apps\\app.exe";
const char kHelper[] = "C:\\Apps\\helper.exe";
const char kBlanks[] = "C:\\Program Files\\App\\app.exe";
const char kShortPrefix[] = "C:\\Program.exe";

// The entry's own launch as its binding sees it.
enum class Own {
  None,      // nothing launched
  Alive,     // first process runs (or ended 0 and something of it runs)
  Ended,     // first process crashed or ended non-zero: over, whatever is left
  FoundAgain  // an earlier run's launch, found by name after a restart
};

struct RuleCase {
  const char* name;
  const char* commandLine;
  Own own;
  std::set<std::uint32_t> ownHolds;  // processes the entry's launch holds
  std::vector<fakes::FakeProcess> processes;
  // Processes the alive launch of a second entry for the same file holds;
  // whether that launch is alive.
  std::set<std::uint32_t> otherHolds;
  bool otherAlive;
  std::set<std::uint32_t> notTheFile;  // identity disproves these processes
  std::map<std::string, std::string> files;  // spelling -> canonical path
  bool running;
};

fakes::FakeProcess Deleted(std::uint32_t pid, const std::string& path) {
  return fakes::FakeProcess{pid, "app.exe", path, true, true, false};
}

struct World {
  fakes::FakeProcessTable table;
  fakes::FakeConsole console;
  fakes::FakeProgramFiles files;
  supervision::tRList list;

  supervision::tRItem& Add(const std::string& name, const std::string& commandLine) {
    supervision::tRItem& item = list.Add(std::make_unique<supervision::tRItem>(
        supervision::EntrySettings{.name = name, .section = name, .commandLine = commandLine}, kWindows));
    item.MissCount = 3;
    return item;
  }
  // A launch of `entry` in the given state, holding `holds`, that earlier
  // checks saw alive; one found again after a restart does not know its
  // first process.
  void Launched(supervision::tRItem& entry, bool running, std::set<std::uint32_t> holds, bool foundAgain) {
    const std::uint32_t firstPid = foundAgain || holds.empty() ? 0u : *holds.begin();
    entry.LaunchSeenAlive = true;
    entry.Launched = console.StartedFor(
        std::make_shared<fakes::FakeLaunch>(fakes::FakeLaunch{running, std::move(holds), firstPid}));
  }
};

class RunningRulesTest : public testing::TestWithParam<RuleCase> {};

TEST_P(RunningRulesTest, DecidesWhetherTheEntryRuns) {
  const RuleCase& c = GetParam();
  World w;
  w.files.files = c.files;
  w.files.impostors = c.notTheFile;
  w.table.processes = c.processes;
  supervision::tRItem& entry = w.Add("Entry", c.commandLine);
  supervision::tRItem& other = w.Add("Other", std::string(kApp) + " /screen 2");
  if (c.own != Own::None) {
    w.Launched(entry, c.own != Own::Ended, c.ownHolds, c.own == Own::FoundAgain);
  }
  if (!c.otherHolds.empty()) w.Launched(other, c.otherAlive, c.otherHolds, false);
  std::uint16_t countdown = 0;
  supervision::SupervisionTick(countdown, w.list, {w.table, w.console, w.files, kWindows});
  EXPECT_EQ(entry.MissCount, c.running ? 0 : 4);
  // An ended launch is let go; leftovers or not, it is not asked again.
  EXPECT_EQ(entry.Launched != nullptr, c.own == Own::Alive || c.own == Own::FoundAgain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningRulesTest,
    testing::Values(
        // Rule 1: the entry's own launch.
        RuleCase{"FirstProcessAlive", kApp, Own::Alive, {9}, {fakes::Running(9, kApp)}, {}, false, {},
                 {{kApp, kApp}}, true},
        RuleCase{"EndedZeroWithLeftovers", kApp, Own::Alive, {12}, {fakes::Running(12, kHelper)}, {}, false,
                 {}, {{kApp, kApp}}, true},
        RuleCase{"EndedByCrashWithLeftovers", kApp, Own::Ended, {12}, {fakes::Running(12, kHelper)}, {},
                 false, {}, {{kApp, kApp}}, false},
        RuleCase{"FoundAgainAfterARestart", kApp, Own::FoundAgain, {12}, {fakes::Running(12, kHelper)}, {},
                 false, {}, {{kApp, kApp}}, true},
        // Rule 2: a process belongs to at most one entry.
        RuleCase{"AnotherEntrysProcess", kApp, Own::None, {}, {fakes::Running(9, kApp)}, {9}, true, {},
                 {{kApp, kApp}}, false},
        RuleCase{"AnotherEntrysProcessByBareName", "app", Own::None, {}, {fakes::Running(9, kApp)}, {9}, true,
                 {}, {{kApp, kApp}}, false},
        RuleCase{"AnotherEntrysEndedLaunchOwnsNothing", kApp, Own::None, {}, {fakes::Running(9, kApp)}, {9},
                 false, {}, {{kApp, kApp}}, true},
        RuleCase{"UnownedProcessBesideAnotherEntrys", kApp, Own::None, {},
                 {fakes::Running(9, kApp), fakes::Running(10, kApp)}, {9}, true, {}, {{kApp, kApp}}, true},
        RuleCase{"UnownedProcess", kApp, Own::None, {}, {fakes::Running(9, "c:\\apps\\APP.EXE")}, {}, false,
                 {}, {{kApp, kApp}}, true},
        RuleCase{"CrashLeftoverOfTheSameFileIsUnowned", kApp, Own::Ended, {10}, {fakes::Running(10, kApp)},
                 {}, false, {}, {{kApp, kApp}}, true},
        // Rule 3: the same file, by identity.
        RuleCase{"SameNameAnotherFile", kApp, Own::None, {}, {fakes::Running(9, kApp)}, {}, false, {9},
                 {{kApp, kApp}}, false},
        RuleCase{"DeletedImageWithProof", kApp, Own::None, {}, {Deleted(9, kApp)}, {}, false, {},
                 {{kApp, kApp}}, true},
        RuleCase{"DeletedImageWithoutProof", kApp, Own::None, {}, {Deleted(9, kApp)}, {}, false, {9},
                 {{kApp, kApp}}, false},
        RuleCase{"SpelledAnotherWay", "C:/Apps/./app.exe", Own::None, {}, {fakes::Running(9, kApp)}, {},
                 false, {}, {{"C:/Apps/./app.exe", kApp}}, true},
        RuleCase{"FileThatDoesNotExistProvesNothing", kApp, Own::None, {}, {fakes::Running(9, kApp)}, {},
                 false, {}, {}, false},
        RuleCase{"UnquotedBlanksLongestFirst", "C:\\Program Files\\App\\app.exe /x", Own::None, {},
                 {fakes::Running(9, kBlanks)}, {}, false, {},
                 {{kBlanks, kBlanks}, {kShortPrefix, kShortPrefix}}, true},
        RuleCase{"UnquotedBlanksNeverTheShortestPrefix", kBlanks, Own::None, {},
                 {fakes::Running(9, kShortPrefix)}, {}, false, {}, {}, false},
        RuleCase{"BareNameAnyFolder", "app", Own::None, {}, {fakes::Running(9, "D:\\Elsewhere\\app.exe")},
                 {}, false, {}, {}, true}),
    [](const testing::TestParamInfo<RuleCase>& c) { return std::string(c.param.name); });

}  // namespace
