// Ten thousand supervision ticks against a process table and a console that
// fail their calls at seeded random points, by throwing or by returning
// failure. After every tick each miss count must be what the rules give for
// what the tick actually saw, and no handle or token may stay open.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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

// The names the tick's snapshot gave, from what the fakes were made to do.
std::vector<std::string> NamesSeen(const FakeProcessTable& table, std::size_t walked) {
  std::vector<std::string> names;
  if (table.snapshotFails) return names;
  for (std::size_t i = 0; i < walked; ++i) {
    const FakeProcess& p = table.processes[i];
    if (p.pid == 0) names.push_back("System Idle Process");
    else if (!p.openable) names.push_back(p.exeFile);
    else names.push_back(p.path.value_or(""));
  }
  return names;
}

// What the rules make of one tick.
struct Outcome {
  std::vector<std::uint8_t> counts;
  std::size_t launchesUsed = 0;        // launch attempts the tick should have made
  std::vector<std::size_t> createdFor;  // entries whose create call went through
};

bool Threw(const Launch& launch) {
  return launch.token == Result::Threw || launch.create == Result::Threw;
}

// The counts after a tick that saw `names` and whose launches went as
// `launches` did. The entry whose launch threw and those after it keep their
// counts.
Outcome Expected(const std::vector<std::uint8_t>& before, const std::vector<std::string>& names,
                 const std::vector<Launch>& launches) {
  Outcome out{before, 0, {}};
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    bool found = false;
    for (const std::string& name : names) found = found || SameAsciiText(name, kWatched[i]);
    if (found) {
      out.counts[i] = 0;
    } else if (before[i] < kThreshold) {
      out.counts[i] = static_cast<std::uint8_t>(before[i] + 1);
    } else {
      ++out.launchesUsed;
      if (out.launchesUsed > launches.size()) break;  // too few attempts: the caller reports it
      const Launch& launch = launches[out.launchesUsed - 1];
      if (Threw(launch)) break;
      if (launch.create) out.createdFor.push_back(i);
      if (launch.create == Result::Failed) out.counts[i] = 0;
    }
  }
  return out;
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

struct FaultFixture : testing::Test {
  std::mt19937 random{kSeed};
  FakeProcessTable table;
  FakeConsole console;
  fakes::FakeProgramFiles files;
  supervision::TickBindings os{table, console, files, kWindows};
  tRList list;
  std::uint16_t countdown = 0;

  void SetUp() override {
    for (const char* commandLine : kWatched) {
      auto item = std::make_unique<supervision::tRItem>();
      item->CommandLine = commandLine;
      item->Program = supervision::ParseProgram(commandLine, kWindows);
      files.Exists(item->Program.candidates);
      list.Add(std::move(item));
    }
  }
  std::vector<std::uint8_t> Counts() const {
    std::vector<std::uint8_t> counts;
    for (std::size_t i = 0; i < list.Count(); ++i) counts.push_back(list.Items(i).MissCount);
    return counts;
  }
  // Runs one tick; true when it ended with an error.
  bool Tick() {
    try {
      supervision::SupervisionTick(countdown, list, os);
    } catch (const std::exception&) {
      return true;
    }
    return false;
  }
};

// The command lines the console was asked to start, and which of them it
// created, checked against the entries the rules say were launched.
std::vector<std::string> CheckLaunches(const FakeConsole& console, const Outcome& expected,
                                       const std::vector<Launch>& launches) {
  std::vector<std::string> created;
  EXPECT_EQ(console.launches.size(), expected.createdFor.size());
  std::size_t k = 0;
  for (const Launch& launch : launches) {
    if (!launch.create || Threw(launch) || k >= console.launches.size()) continue;
    const std::string& commandLine = console.launches[k].commandLine;
    if (k < expected.createdFor.size()) {
      EXPECT_EQ(commandLine, kWatched[expected.createdFor[k]]);
    }
    if (launch.create == Result::Ok) created.push_back(commandLine);
    ++k;
  }
  return created;
}

TEST_F(FaultFixture, MissCountsFollowTheRulesAndNothingStaysOpen) {
  FaultInjector faults(table, console, random);
  World world(random);
  Tally tally;
  for (int tick = 1; tick <= kTicks; ++tick) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", tick " + std::to_string(tick));
    table.processes = world.Processes();
    console.launches.clear();
    faults.StartTick(RatesFor(random));
    const std::vector<std::uint8_t> before = Counts();
    const bool threw = Tick();

    const std::vector<Launch>& launches = faults.Launches();
    Outcome expected{before, 0, {}};
    if (!faults.SnapshotThrew()) expected = Expected(before, NamesSeen(table, faults.Walked()), launches);
    ASSERT_EQ(Counts(), expected.counts);
    ASSERT_EQ(launches.size(), expected.launchesUsed) << "launch attempts";
    ASSERT_EQ(threw, faults.SnapshotThrew() || (!launches.empty() && Threw(launches.back())));
    ASSERT_EQ(table.openHandles, 0);
    ASSERT_EQ(console.openTokens, 0);
    const std::vector<std::string> created = CheckLaunches(console, expected, launches);
    ASSERT_FALSE(HasFailure());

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
