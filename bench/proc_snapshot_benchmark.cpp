// A tick's cost is its /proc snapshot, unless every entry's launch is known
// to run. Measured beside a bare walk of /proc that only reads each
// process's exe link, in one run, with extra sleeping processes on the
// machine (--extra=N, 2000 unless told): BuildProcessList over the /proc
// binding, and whole checks of 20 entries whose launches all run (followed
// by their scopes' cgroup.events, or by pidfds); the ratios to the walk are
// printed.
// Interleave the repetitions so both see the same machine:
//   vessik_bench_proc_snapshot --benchmark_repetitions=20
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/posix/console/launch_environment.h"
#include "platform/posix/follow/cgroup_program.h"
#include "platform/posix/follow/keeper_program.h"
#include "platform/posix/follow/own_child.h"
#include "platform/posix/processes/proc_process_table.h"
#include "platform/posix/processes/proc_program_files.h"
#include "supervision/process_list.h"
#include "supervision/supervision_tick.h"

namespace {

// The baseline: list /proc and read every process's exe link, nothing else.
int BareWalk() {
  DIR* proc = ::opendir("/proc");
  int count = 0;
  char target[4096];
  char relative[sizeof(dirent::d_name) + 8];
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::snprintf(relative, sizeof relative, "%s/exe", entry->d_name);
    ssize_t length = ::readlinkat(::dirfd(proc), relative, target, sizeof target);
    benchmark::DoNotOptimize(length);
    ++count;
  }
  ::closedir(proc);
  return count;
}

void PerProcess(benchmark::State& state, int processes) {
  state.counters["processes"] = processes;
  state.counters["per_process"] = benchmark::Counter(
      static_cast<double>(processes), benchmark::Counter::kIsIterationInvariantRate |
                                          benchmark::Counter::kInvert);
}

void BM_BareProcWalk(benchmark::State& state) {
  int processes = 0;
  for (auto _ : state) processes = BareWalk();
  PerProcess(state, processes);
}
BENCHMARK(BM_BareProcWalk)->Unit(benchmark::kMillisecond);

// What a tick does: a fresh list filled through the binding.
void BM_BuildProcessList(benchmark::State& state) {
  platform::posix::ProcProcessTable table;
  std::size_t processes = 0;
  for (auto _ : state) {
    supervision::ProcessList list;
    supervision::BuildProcessList(table, list);
    processes = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  PerProcess(state, static_cast<int>(processes));
}
BENCHMARK(BM_BuildProcessList)->Unit(benchmark::kMillisecond);

constexpr int kTrackedEntries = 20;

// Whole checks of a list whose every entry gets its launch from `launched`.
template <typename MakeLaunched>
void CheckAllTracked(benchmark::State& state, MakeLaunched launched) {
  platform::posix::ProcProcessTable table;
  bench::UnaskedConsole console;
  platform::posix::ProcProgramFiles files(platform::posix::kLaunchPath);
  const supervision::PosixCommandLineRules rules;
  supervision::tRList list;
  for (int i = 0; i < kTrackedEntries; ++i) {
    const std::string name = "app" + std::to_string(i);
    supervision::tRItem& item = list.Add(std::make_unique<supervision::tRItem>(
        supervision::EntrySettings{.name = name, .section = name, .commandLine = "/opt/" + name + "/run --kiosk"},
        rules));
    item.Launched = launched(i);
  }
  const supervision::TickBindings os{table, console, files, rules};
  std::uint16_t countdown = 0;
  for (auto _ : state) supervision::SupervisionTick(countdown, list, os);
  state.counters["entries"] = kTrackedEntries;
}

// Scopes as systemd lays them out: a folder with a cgroup.events each.
void BM_CheckAllTrackedByScope(benchmark::State& state) {
  char root[] = "/tmp/vessik-bench-XXXXXX";
  if (::mkdtemp(root) == nullptr) return state.SkipWithError("mkdtemp");
  std::vector<std::string> folders;
  for (int i = 0; i < kTrackedEntries; ++i) {
    folders.push_back(std::string(root) + "/vessik-app" + std::to_string(i) + ".scope");
    ::mkdir(folders.back().c_str(), 0755);
    if (std::FILE* events = std::fopen((folders.back() + "/cgroup.events").c_str(), "w")) {
      std::fputs("populated 1\nfrozen 0\n", events);
      std::fclose(events);
    }
  }
  // Launches found again after a restart: alive while their cgroup holds a
  // process, which only cgroup.events tells.
  CheckAllTracked(state, [&](int i) {
    const std::string path = "/vessik-app" + std::to_string(i) + ".scope";
    return std::make_unique<platform::posix::CgroupProgram>(root, path, nullptr, false);
  });
  for (const std::string& folder : folders) {
    std::remove((folder + "/cgroup.events").c_str());
    ::rmdir(folder.c_str());
  }
  ::rmdir(root);
}
BENCHMARK(BM_CheckAllTrackedByScope)->Unit(benchmark::kMicrosecond);

std::vector<pid_t>* trackedPids = nullptr;

// Where there is no cgroup: a pidfd of each launch's keeper.
void BM_CheckAllTrackedByPidfd(benchmark::State& state) {
  if (trackedPids == nullptr || trackedPids->size() < static_cast<std::size_t>(kTrackedEntries)) {
    return state.SkipWithError("too few processes to follow");
  }
  CheckAllTracked(state, [](int i) {
    const pid_t pid = (*trackedPids)[static_cast<std::size_t>(i)];
    platform::posix::ScopedFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // The sleepers are this process's children, as a launch's keeper is the
    // service's; they reap them themselves. No report: first processes that run.
    auto keeper = std::make_unique<platform::posix::KeeperProcess>(
        std::make_unique<platform::posix::OwnChild>(std::move(pidfd), pid, nullptr),
        platform::posix::ScopedFd(), pid);
    return std::make_unique<platform::posix::KeeperProgram>(std::move(keeper));
  });
}
BENCHMARK(BM_CheckAllTrackedByPidfd)->Unit(benchmark::kMicrosecond);

// Sleeping children that stand for a busy machine's processes.
class Sleepers {
 public:
  explicit Sleepers(int count) {
    for (int i = 0; i < count; ++i) {
      pid_t pid = ::fork();
      if (pid == 0) {
        ::pause();
        ::_exit(0);
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~Sleepers() {
    for (pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  Sleepers(const Sleepers&) = delete;
  Sleepers& operator=(const Sleepers&) = delete;
  std::size_t Count() const { return pids_.size(); }
  std::vector<pid_t>& Pids() { return pids_; }

 private:
  std::vector<pid_t> pids_;
};

// Prints the usual table and remembers each benchmark's times per iteration
// (the median when repetitions give one, else the last run).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double real = 0;
    double cpu = 0;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        // In seconds: the benchmarks show their times in different units.
        const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
        times_[run.run_name.function_name] = {run.GetAdjustedRealTime() / unit,
                                              run.GetAdjustedCPUTime() / unit};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The benchmark's times over the bare walk's; zero when one is missing.
  Times Ratio(const std::string& name) const {
    auto walk = times_.find("BM_BareProcWalk");
    auto measured = times_.find(name);
    if (walk == times_.end() || measured == times_.end() || walk->second.real <= 0 ||
        walk->second.cpu <= 0) {
      return {};
    }
    return {measured->second.real / walk->second.real, measured->second.cpu / walk->second.cpu};
  }

 private:
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  int extra = bench::ExtraProcesses(argc, argv);
  benchmark::Initialize(&argc, argv);
  Sleepers sleepers(extra);
  trackedPids = &sleepers.Pids();
  std::printf("extra sleeping processes: %zu\n", sleepers.Count());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const struct {
    const char* name;
    const char* target;
  } kRatios[] = {{"BM_BuildProcessList", "at most 1.2"},
                 {"BM_CheckAllTrackedByScope", "under 0.05"},
                 {"BM_CheckAllTrackedByPidfd", "under 0.05"}};
  for (const auto& ratio : kRatios) {
    const RatioReporter::Times times = reporter.Ratio(ratio.name);
    if (times.real <= 0) continue;
    std::printf("%s / bare walk: %.3f real time, %.3f CPU time (target: %s)\n", ratio.name + 3,
                times.real, times.cpu, ratio.target);
  }
  benchmark::Shutdown();
  return 0;
}
