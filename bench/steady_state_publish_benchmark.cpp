// A check in the steady state, with the service's view published as the
// service does it: every entry's launch runs, so no snapshot is taken, and
// nothing in the view changes, so neither the status file nor the metrics
// file is written. Counters: snapshots and writes over all timed checks
// (both 0 when the steady state holds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/status_publisher.h"
#include "platform/posix/service_host/run_folder_published_files.h"
#include "platform/posix/trust/login_accounts.h"
#include "supervision/supervision_tick.h"

namespace {

// Sets how many entries one check walks, so the time per iteration is for 20 entries together, not
// for one.
constexpr int kEntries = 20;

// Hands out no snapshot, only counts how often one is asked for. The entries' launches all report
// that they run, so a count above 0 after the timed loop means a check fell back to walking the
// processes.
class CountingTable final : public platform::ProcessTable {
 public:
  int snapshots = 0;
  std::unique_ptr<platform::ProcessSnapshot> TakeSnapshot() override {
    ++snapshots;
    return nullptr;
  }
};

// Answers from constants, without a system call, so the timing leaves out what following a real
// launch costs. The fixed pid matters too: a value that changed between checks could make the view
// differ.
class AlwaysRunning final : public platform::StartedProgram {
 public:
  bool Running() override { return true; }
  platform::LaunchEnd End() const override { return {}; }
  bool Holds(std::uint32_t) override { return false; }
  std::vector<std::uint32_t> Processes() override { return {}; }
  std::uint32_t FirstPid() const override { return 4242; }
  bool EndAll() override { return false; }
};

// Reports nobody at the console and launches nothing, so no check here can start a real program.
class NobodyConsole final : public platform::ConsoleSession {
 public:
  std::unique_ptr<platform::ConsoleUser> QueryConsoleUser() override { return nullptr; }
  platform::StartAttempt Launch(const platform::ConsoleUser&, const platform::LaunchOptions&) override { return {}; }
  std::unique_ptr<platform::StartedProgram> FindStarted(const std::string&) override { return nullptr; }
  platform::ConsoleDescription DescribeConsole() override { return {}; }
};

// Resolves nothing and matches no process: the entries count as running through their launches
// alone.
class NoFiles final : public platform::ProgramFiles {
 public:
  platform::ResolvedProgram Resolve(const std::vector<std::string>&) override { return {}; }
  bool RunsFile(std::uint32_t, const platform::ResolvedProgram&) override { return false; }
  std::string ChangeableByUsers(const std::string&) override { return {}; }
};

// The real atomic write into a scratch folder, counted.
class ScratchFiles final : public platform::PublishedFiles {
 public:
  explicit ScratchFiles(std::string folder) : folder_(std::move(folder)) {}
  // Counts calls of Replace, whether or not the write succeeds, since the count goes up before the
  // call is passed on.
  int writes = 0;
  std::string StatusPath() override { return folder_ + "/status.json"; }
  std::string PrepareStatusFolder() override { return {}; }
  std::string FolderChangeableByUsers(const std::string&) override { return {}; }
  // Both published files would pass through here, so one counter covers the status file and the
  // metrics file.
  std::string Replace(const std::string& path, const std::string& content) override {
    ++writes;
    return real_.Replace(path, content);
  }
  platform::FileAtPath Peek(const std::string& path, std::size_t headBytes) override {
    return real_.Peek(path, headBytes);
  }
  bool InFolderOf(const std::string& path, const std::string& file) override { return real_.InFolderOf(path, file); }
  std::uint32_t PublisherPid() override { return real_.PublisherPid(); }

 private:
  std::string folder_;
  platform::posix::PosixPublishedFiles real_{platform::posix::kDefaultFirstLoginUid};
};

// Builds the list, lets one check and one publication settle the view, zeroes the counters and
// only then times further rounds. The order matters: the first publication writes, and would
// otherwise show up in a counter that should stay 0.
void BM_SteadyStateCheckAndPublish(benchmark::State& state) {
  // A writable array, because mkdtemp replaces the X's in place with the name it picked.
  char folder[] = "/tmp/vessik-bench-publish-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return state.SkipWithError("mkdtemp");
  CountingTable table;
  NobodyConsole console;
  NoFiles files;
  const supervision::PosixCommandLineRules rules;
  supervision::tRList list;
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "app" + std::to_string(i);
    supervision::tRItem& item = list.Add(std::make_unique<supervision::tRItem>(
        supervision::EntrySettings{.name = name, .section = name, .commandLine = "/opt/" + name + "/run --kiosk"},
        rules));
    item.Launched = std::make_unique<AlwaysRunning>();
  }
  // A simulated clock. The lambda below captures it by reference, so each step in the loop is seen
  // by the next check; it must therefore outlive the bindings.
  std::int64_t now = 1'700'000'000;
  const supervision::TickBindings os{table, console, files, rules, nullptr, "", [&now] { return now; }};
  ScratchFiles published(folder);
  // The publisher is given a pointer to the files, so they are declared first and destroyed after
  // it. Its messages are dropped.
  StatusPublisher publisher(&published, [](const std::string&, const char*) {});
  publisher.Start(std::string(folder) + "/vessik.prom");
  supervision::ServiceFacts service;
  std::uint16_t countdown = 0;
  // The first check finds every entry running: that is a change, and written.
  supervision::SupervisionTick(countdown, list, os);
  publisher.Publish(service, list);
  table.snapshots = 0;
  published.writes = 0;
  for (auto _ : state) {
    // Moves the clock without waiting: after 100 iterations the checks see a time 500 seconds
    // later. Passing time alone must not count as a change in the view.
    now += 5;
    supervision::SupervisionTick(countdown, list, os);
    publisher.Publish(service, list);
  }
  // Plain counters are reported as totals, not divided by the iterations, so even a single stray
  // snapshot or write stays visible as 1.
  state.counters["snapshots"] = table.snapshots;
  state.counters["writes"] = published.writes;
  // The files go first, because rmdir removes only an empty folder. The names must match
  // StatusPath and the path given to Start.
  std::remove((std::string(folder) + "/status.json").c_str());
  std::remove((std::string(folder) + "/vessik.prom").c_str());
  ::rmdir(folder);
}
BENCHMARK(BM_SteadyStateCheckAndPublish)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
