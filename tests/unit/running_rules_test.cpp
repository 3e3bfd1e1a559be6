// When an entry counts as running: what its launch started still runs, or
// some process runs its program file. One table for both rules.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "fakes/fake_console.h"
#include "fakes/fake_process_table.h"
#include "fakes/fake_program_files.h"
#include "fakes/test_code_pages.h"
#include "supervision/process_index.h"
#include "supervision/supervision_tick.h"

namespace {

const fakes::Cp1252CodePage kCodePage;
const supervision::WindowsCommandLineRules kWindows(kCodePage);

struct RuleCase {
  const char* name;
  const char* commandLine;
  std::optional<bool> launchRuns;  // nullopt: nothing was launched
  fakes::FakeProcess process;      // pid 0: no process at all
  std::map<std::string, std::string> files;  // spelling -> canonical path
  bool impostor;  // the process only has the program's name
  bool running;
};

const fakes::FakeProcess kNone{0, "", std::nullopt, true, false, false};
const char kApp[] = "C:\\Apps\\app.exe";
const char kBlanks[] = "C:\\Program Files\\App\\app.exe";

class RunningRulesTest : public testing::TestWithParam<RuleCase> {};

TEST_P(RunningRulesTest, DecidesWhetherTheEntryRuns) {
  const RuleCase& c = GetParam();
  fakes::FakeProcessTable table;
  fakes::FakeConsole console;
  fakes::FakeProgramFiles files;
  files.files = c.files;
  if (c.process.pid != 0) table.processes.push_back(c.process);
  if (c.impostor) files.impostors.insert(c.process.pid);
  supervision::tRList list;
  auto item = std::make_unique<supervision::tRItem>();
  item->CommandLine = c.commandLine;
  item->Program = supervision::ParseProgram(c.commandLine, kWindows);
  item->MissCount = 3;
  if (c.launchRuns) {
    console.earlier["Entry"] = std::make_shared<bool>(true);
    item->Launched = console.FindStarted("Entry");
    *console.earlier["Entry"] = *c.launchRuns;
  }
  list.Add(std::move(item));
  std::uint16_t countdown = 0;
  supervision::SupervisionTick(countdown, list, {table, console, files, kWindows});
  EXPECT_EQ(list.Items(0).MissCount, c.running ? 0 : 4);
  EXPECT_EQ(table.snapshotsTaken, c.launchRuns.value_or(false) ? 0 : 1);

  // The processes the index lists for an entry are those by which it runs.
  supervision::ProcessList processes;
  supervision::BuildProcessList(table, processes);
  supervision::ProcessIndex index(processes, kWindows);
  const std::vector<const supervision::ProcessItem*> matches = index.Matches(list.Items(0).Program, files);
  EXPECT_EQ(!matches.empty(), index.Runs(list.Items(0).Program, files));
  if (!matches.empty()) {
    EXPECT_EQ(matches.front()->pid, c.process.pid);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningRulesTest,
    testing::Values(
        RuleCase{"LaunchRuns", kApp, true, kNone, {}, false, true},
        RuleCase{"LaunchEnded", kApp, false, kNone, {}, false, false},
        RuleCase{"LaunchEndedButTheFileRuns", kApp, false, fakes::Running(9, kApp), {}, false, true},
        RuleCase{"PathEqual", kApp, std::nullopt, fakes::Running(9, "c:\\apps\\APP.EXE"), {}, false, true},
        RuleCase{"PathEqualButAnotherFile", kApp, std::nullopt, fakes::Running(9, kApp), {}, true, false},
        RuleCase{"ReplacedOnDiskCountsByPath", kApp, std::nullopt,
                 fakes::FakeProcess{9, "app.exe", std::string(kApp), true, true, false}, {}, true, true},
        RuleCase{"SpelledAnotherWay", "C:/Apps/./app.exe", std::nullopt, fakes::Running(9, kApp),
                 {{"C:/Apps/./app.exe", kApp}}, false, true},
        RuleCase{"UnquotedBlanksResolvedLongestFirst", "C:\\Program Files\\App\\app.exe /x", std::nullopt,
                 fakes::Running(9, kBlanks), {{kBlanks, kBlanks}, {"C:\\Program.exe", "C:\\Program.exe"}},
                 false, true},
        RuleCase{"Neither", kApp, std::nullopt, fakes::Running(9, "C:\\Apps\\other.exe"), {}, false, false}),
    [](const testing::TestParamInfo<RuleCase>& c) { return std::string(c.param.name); });

}  // namespace
