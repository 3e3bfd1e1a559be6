// Supervision ticks against a process table and a console that fail their
// calls, by throwing or by returning failure. A table of scripted faults shows
// what each failure does to the miss counts, as literal values; ten thousand
// ticks with faults at seeded random points then hold the guarantees that no
// failure may break: counts stay within 0 to 5 and move by the rules' steps
// only, only an entry at 5 is launched, a tick ends with an error exactly when
// a call threw, and no snapshot or console user stays open.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/fake_console.h"
#include "fakes/fake_process_table.h"
#include "fakes/fake_program_files.h"
#include "fakes/test_code_pages.h"
#include "supervision/supervision_tick.h"

namespace {

using fakes::FakeConsole;
using fakes::FakeProcess;
using fakes::FakeProcessTable;
using supervision::tRList;

constexpr std::uint32_t kSeed = 20261215;
constexpr int kTicks = 10000;
constexpr std::uint8_t kThreshold = supervision::kLaunchThreshold;

const fakes::Cp1252CodePage kCodePage;
const supervision::WindowsCommandLineRules kWindows(kCodePage);

const std::array<const char*, 4> kPrograms = {"C:\\Apps\\panel.exe", "C:\\Apps\\tray.exe",
                                              "D:\\Tools\\clock.exe", "C:\\Apps\\mail.exe"};
// A duplicate, a spelling in other letter case and an empty command line ride
// along with the four programs.
const std::array<const char*, 7> kWatched = {kPrograms[0], kPrograms[1], kPrograms[2],
                                             kPrograms[3], kPrograms[0], "c:\\apps\\TRAY.EXE",
                                             ""};

enum class Result { Ok, Failed, Threw };

// One launch attempt as the console saw it.
struct Launch {
  Result token = Result::Ok;
  std::optional<Result> create;  // nullopt: never asked
};

// How hard this tick's calls fail, in parts per thousand.
struct FaultRates {
  unsigned fail = 0;
  unsigned raise = 0;
};

// Sits in the fakes' fault hooks: decides each call's fate, makes the fake
// fail the call where it returns failure, and logs what it did.
class FaultInjector {
 public:
  FaultInjector(FakeProcessTable& table, FakeConsole& console, std::mt19937& random)
      : table_(table), console_(console), random_(random) {
    table_.fault = [this](const std::string& call) { TableCall(call); };
    console_.fault = [this](const std::string& call) { ConsoleCall(call); };
  }

  void StartTick(FaultRates rates) {
    rates_ = rates;
    walked_ = 0;
    snapshotThrew_ = false;
    launches_.clear();
    table_.snapshotFails = false;
  }
  std::size_t Walked() const { return walked_; }
  bool SnapshotThrew() const { return snapshotThrew_; }
  const std::vector<Launch>& Launches() const { return launches_; }

 private:
  Result Decide() {
    const unsigned roll = static_cast<unsigned>(random_() % 1000);
    if (roll < rates_.raise) return Result::Threw;
    return roll < rates_.raise + rates_.fail ? Result::Failed : Result::Ok;
  }
  [[noreturn]] void Throw() {
    if (random_() % 2 == 0) throw std::bad_alloc();
    throw std::runtime_error("injected failure");
  }

  void TableCall(const std::string& call) {
    const Result result = Decide();
    if (result == Result::Threw) {
      snapshotThrew_ = true;
      Throw();
    }
    const bool fail = result == Result::Failed;
    std::vector<FakeProcess>& processes = table_.processes;
    if (call == "TakeSnapshot") {
      table_.snapshotFails = fail;
    } else if (call == "Next") {
      if (fail) processes.resize(walked_);  // the walk ends here
      if (walked_ < processes.size()) ++walked_;
    } else if (call == "ReadImagePath" && fail) {
      // The process cannot be opened, or its path cannot be read.
      FakeProcess& process = processes.at(walked_ - 1);
      if (random_() % 2 == 0) process.openable = false;
      else process.path.reset();
    }
  }

  void ConsoleCall(const std::string& call) {
    const Result result = Decide();
    if (call == "QueryConsoleUser") {
      launches_.push_back(Launch{result, std::nullopt});
      console_.userLoggedOn = result != Result::Failed;
    } else {
      launches_.back().create = result;
      console_.createSucceeds = result != Result::Failed;
    }
    if (result == Result::Threw) Throw();
  }

  FakeProcessTable& table_;
  FakeConsole& console_;
  std::mt19937& random_;
  FaultRates rates_;
  std::size_t walked_ = 0;
  bool snapshotThrew_ = false;
  std::vector<Launch> launches_;
};

bool SameAsciiText(const std::string& a, const std::string& b) {
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool Threw(const Launch& launch) {
  return launch.token == Result::Threw || launch.create == Result::Threw;
}

// The machine: the watched programs come and go, and a created one shows up
// in the snapshot more often than not.
class World {
 public:
  explicit World(std::mt19937& random) : random_(random) {}

  void Advance(const std::vector<std::string>& created) {
    for (std::size_t p = 0; p < kPrograms.size(); ++p) {
      bool launched = false;
      for (const auto& c : created) launched = launched || SameAsciiText(c, kPrograms[p]);
      const unsigned roll = static_cast<unsigned>(random_() % 100);
      if (running_[p]) running_[p] = roll >= 15;
      else running_[p] = launched ? roll < 60 : roll < 4;
    }
  }

  std::vector<FakeProcess> Processes() {
    std::vector<FakeProcess> processes;
    if (random_() % 4 == 0) processes.push_back(FakeProcess{0, "[System Process]", std::nullopt, true});
    processes.push_back(fakes::Running(4, "C:\\Windows\\explorer.exe"));
    if (random_() % 3 == 0) processes.push_back(FakeProcess{8, "kernel", std::nullopt, true});
    processes.push_back(FakeProcess{12, "panel.exe", std::string(kPrograms[0]), false});
    for (std::size_t p = 0; p < kPrograms.size(); ++p) {
      if (running_[p]) processes.push_back(fakes::Running(100 + static_cast<std::uint32_t>(p), RandomCase(kPrograms[p])));
    }
    return processes;
  }

 private:
  std::string RandomCase(std::string path) {
    for (char& c : path) {
      if (c >= 'a' && c <= 'z' && random_() % 2 == 0) c = static_cast<char>(c - 'a' + 'A');
    }
    return path;
  }

  std::mt19937& random_;
  std::array<bool, kPrograms.size()> running_{};
};

FaultRates RatesFor(std::mt19937& random) {
  static const FaultRates kRates[] = {{0, 0}, {0, 0}, {50, 0}, {200, 0}, {500, 0},
                                      {50, 10}, {200, 30}, {0, 60}};
  return kRates[random() % std::size(kRates)];
}

// What the whole run went through, to show every path was taken.
struct Tally {
  int ticksEndedBySnapshotError = 0;
  int ticksEndedByLaunchError = 0;
  int created = 0;
  int notCreated = 0;
  int noToken = 0;
};

void Count(const std::vector<Launch>& launches, Tally& tally) {
  for (const Launch& l : launches) {
    if (Threw(l)) ++tally.ticksEndedByLaunchError;
    else if (l.token == Result::Failed) ++tally.noToken;
    else if (l.create == Result::Failed) ++tally.notCreated;
    else ++tally.created;
  }
}

// The entries for `commandLines`, each program an existing file of `files`.
supervision::tRList ListOf(const std::vector<std::string>& commandLines, fakes::FakeProgramFiles& files) {
  tRList list;
  for (const std::string& commandLine : commandLines) {
    const std::string name = "entry" + std::to_string(list.Count() + 1);
    const supervision::tRItem& item = list.Add(std::make_unique<supervision::tRItem>(
        supervision::EntrySettings{.name = name, .section = name, .commandLine = commandLine}, kWindows));
    files.Exists(item.Program.candidates);
  }
  return list;
}

struct FaultFixture : testing::Test {
  FakeProcessTable table;
  FakeConsole console;
  fakes::FakeProgramFiles files;
  supervision::TickBindings os{table, console, files, kWindows};
  std::uint16_t countdown = 0;

  // As ints, so a failure prints numbers.
  static std::vector<int> Counts(const tRList& list) {
    std::vector<int> counts;
    for (std::size_t i = 0; i < list.Count(); ++i) counts.push_back(list.Items(i).MissCount);
    return counts;
  }
  static void SetCounts(tRList& list, const std::vector<int>& counts) {
    for (std::size_t i = 0; i < list.Count(); ++i) {
      list.Items(i).MissCount = static_cast<std::uint8_t>(counts.at(i));
    }
  }
  // Runs one tick; true when it ended with an error.
  bool Tick(tRList& list) {
    try {
      supervision::SupervisionTick(countdown, list, os);
    } catch (const std::exception&) {
      return true;
    }
    return false;
  }
  std::vector<std::string> Launched() const {
    std::vector<std::string> commandLines;
    for (const platform::LaunchOptions& launch : console.launches) commandLines.push_back(launch.commandLine);
    return commandLines;
  }
};

// One call that fails: the `nth` call of that name, counted from 1.
struct Fault {
  const char* call;
  int nth;
  Result result;
};

// Makes the scripted calls fail the way the OS fails them: no snapshot, a
// walk that ends, a process that cannot be opened (listed by its file name),
// nobody at the console, a create that fails; or throws.
class ScriptedFaults {
 public:
  ScriptedFaults(FakeProcessTable& table, FakeConsole& console, std::vector<Fault> faults)
      : table_(table), console_(console), faults_(std::move(faults)) {
    table_.fault = [this](const std::string& call) { Apply(call); };
    console_.fault = [this](const std::string& call) { Apply(call); };
  }

 private:
  void Apply(const std::string& call) {
    const int nth = ++calls_[call];
    const Fault* fault = nullptr;
    for (const Fault& f : faults_) {
      if (call == f.call && nth == f.nth) fault = &f;
    }
    const bool fail = fault != nullptr && fault->result == Result::Failed;
    if (call == "TakeSnapshot") table_.snapshotFails = fail;
    if (call == "Next" && fail) table_.processes.resize(static_cast<std::size_t>(nth - 1));
    if (call == "ReadImagePath" && fail) {
      table_.processes.at(static_cast<std::size_t>(calls_["Next"] - 1)).openable = false;
    }
    if (call == "QueryConsoleUser") console_.userLoggedOn = !fail;
    if (call == "Launch") console_.createSucceeds = !fail;
    if (fault != nullptr && fault->result == Result::Threw) throw std::runtime_error("injected failure");
  }

  FakeProcessTable& table_;
  FakeConsole& console_;
  std::vector<Fault> faults_;
  std::map<std::string, int> calls_;
};

const std::vector<std::string> kThree = {"C:\\Apps\\panel.exe", "C:\\Apps\\tray.exe", "D:\\Tools\\clock.exe"};

struct ScriptCase {
  const char* what;
  std::vector<FakeProcess> processes;
  std::vector<Fault> faults;
  std::vector<int> before;
  std::vector<int> after;
  bool threw;
  std::vector<std::string> launched;  // command lines the console was asked to start
};

// Explorer runs, panel and tray run (tray's path in other letters), clock does not.
const std::vector<FakeProcess> kPanelAndTray = {fakes::Running(4, "C:\\Windows\\explorer.exe"),
                                                fakes::Running(100, "C:\\Apps\\panel.exe"),
                                                fakes::Running(101, "C:\\APPS\\Tray.exe")};
const std::vector<FakeProcess> kNeither = {fakes::Running(4, "C:\\Windows\\explorer.exe")};

TEST_F(FaultFixture, EachFailureHasTheEffectTheRulesGiveIt) {
  using R = Result;
  const std::string panel = kThree[0], clock = kThree[2];
  for (const ScriptCase& c : std::vector<ScriptCase>{
           {"no fault: clock is started and stays at 5", kPanelAndTray, {},
            {5, 5, 5}, {0, 0, 5}, false, {clock}},
           {"no snapshot: every entry counts as missing", kPanelAndTray, {{"TakeSnapshot", 1, R::Failed}},
            {5, 2, 0}, {5, 3, 1}, false, {panel}},
           {"the snapshot throws: nothing changes", kPanelAndTray, {{"TakeSnapshot", 1, R::Threw}},
            {5, 2, 0}, {5, 2, 0}, true, {}},
           {"the walk ends early: tray is not seen", kPanelAndTray, {{"Next", 3, R::Failed}},
            {1, 1, 1}, {0, 2, 2}, false, {}},
           {"the walk throws: no entry is looked at", kPanelAndTray, {{"Next", 2, R::Threw}},
            {1, 1, 1}, {1, 1, 1}, true, {}},
           {"panel cannot be opened: listed by its file name, it counts as missing", kPanelAndTray,
            {{"ReadImagePath", 2, R::Failed}}, {0, 0, 0}, {1, 0, 1}, false, {}},
           {"a path read throws: nothing changes", kPanelAndTray, {{"ReadImagePath", 3, R::Threw}},
            {4, 4, 4}, {4, 4, 4}, true, {}},
           {"nobody at the console: clock stays at 5, nothing is started", kPanelAndTray,
            {{"QueryConsoleUser", 1, R::Failed}}, {0, 0, 5}, {0, 0, 5}, false, {}},
           {"the create fails: clock goes back to 0", kPanelAndTray, {{"Launch", 1, R::Failed}},
            {0, 0, 5}, {0, 0, 0}, false, {clock}},
           {"the console query throws: the entries from panel on keep their counts", kNeither,
            {{"QueryConsoleUser", 1, R::Threw}}, {5, 2, 5}, {5, 2, 5}, true, {}},
           {"the second create throws: what came before it stays", kNeither,
            {{"Launch", 1, R::Failed}, {"Launch", 2, R::Threw}}, {5, 2, 5}, {0, 3, 5}, true, {panel}},
           {"one failure does not spill over: panel fails, clock is started", kNeither,
            {{"Launch", 1, R::Failed}}, {5, 2, 5}, {0, 3, 5}, false, {panel, clock}}}) {
    SCOPED_TRACE(c.what);
    tRList list = ListOf(kThree, files);
    SetCounts(list, c.before);
    table.processes = c.processes;
    console.launches.clear();
    ScriptedFaults faults(table, console, c.faults);
    EXPECT_EQ(Tick(list), c.threw);
    EXPECT_EQ(Counts(list), c.after);
    EXPECT_EQ(Launched(), c.launched);
    EXPECT_EQ(table.openHandles, 0);
    EXPECT_EQ(console.openTokens, 0);
  }
}

// Each count after a tick is 0, what it was, or one more than it was below 5;
// or 1 from 5, when the launch made at 5 ended before this check saw it (a
// failed start: counting starts again, and this check is its first miss).
bool StepsByTheRules(int before, int after) {
  return after == 0 || after == before || (before < kThreshold && after == before + 1) ||
         (before == kThreshold && after == 1);
}

// Every command line the console was asked to start belongs to an entry that
// was at 5 before the tick.
bool OnlyEntriesAtFiveLaunched(const std::vector<std::string>& launched, const std::vector<int>& before) {
  for (const std::string& commandLine : launched) {
    bool atFive = false;
    for (std::size_t i = 0; i < kWatched.size(); ++i) {
      atFive = atFive || (kWatched[i] == commandLine && before[i] == kThreshold);
    }
    if (!atFive) return false;
  }
  return true;
}

TEST_F(FaultFixture, RandomFaultsBreakNoGuarantee) {
  std::mt19937 random{kSeed};
  tRList list = ListOf(std::vector<std::string>(kWatched.begin(), kWatched.end()), files);
  FaultInjector faults(table, console, random);
  World world(random);
  Tally tally;
  for (int tick = 1; tick <= kTicks; ++tick) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", tick " + std::to_string(tick));
    table.processes = world.Processes();
    console.launches.clear();
    faults.StartTick(RatesFor(random));
    const std::vector<int> before = Counts(list);
    const bool threw = Tick(list);

    const std::vector<Launch>& launches = faults.Launches();
    const std::vector<int> after = Counts(list);
    for (std::size_t i = 0; i < after.size(); ++i) {
      ASSERT_LE(after[i], 5) << "entry " << i;
      ASSERT_TRUE(StepsByTheRules(before[i], after[i]))
          << "entry " << i << ": " << before[i] << " -> " << after[i];
    }
    ASSERT_TRUE(OnlyEntriesAtFiveLaunched(Launched(), before));
    ASSERT_EQ(threw, faults.SnapshotThrew() || (!launches.empty() && Threw(launches.back())));
    ASSERT_EQ(table.openHandles, 0);
    ASSERT_EQ(console.openTokens, 0);

    std::vector<std::string> created;
    std::size_t k = 0;
    for (const Launch& launch : launches) {
      if (!launch.create || Threw(launch)) continue;
      if (launch.create == Result::Ok) created.push_back(console.launches.at(k).commandLine);
      ++k;
    }
    tally.ticksEndedBySnapshotError += faults.SnapshotThrew() ? 1 : 0;
    Count(launches, tally);
    world.Advance(created);
  }
  // The seeded run went through every outcome many times over.
  EXPECT_GT(tally.ticksEndedBySnapshotError, 50);
  EXPECT_GT(tally.ticksEndedByLaunchError, 50);
  EXPECT_GT(tally.created, 50);
  EXPECT_GT(tally.notCreated, 50);
  EXPECT_GT(tally.noToken, 50);
}

}  // namespace
