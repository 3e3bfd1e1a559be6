// The tick's whole cost is its /proc snapshot. BuildProcessList over the
// /proc binding is measured beside a bare walk of /proc that only reads each
// process's exe link, in one run, with extra sleeping processes on the
// machine (--extra=N, 2000 unless told), and the ratio of the two is printed.
// Interleave the repetitions so both see the same machine:
//   vessik_bench_proc_snapshot --benchmark_repetitions=20
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/proc_process_table.h"
#include "supervision/process_list.h"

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
        times_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // BuildProcessList's times over the bare walk's; zero when one is missing.
  Times Ratio() const {
    auto walk = times_.find("BM_BareProcWalk");
    auto build = times_.find("BM_BuildProcessList");
    if (walk == times_.end() || build == times_.end() || walk->second.real <= 0 ||
        walk->second.cpu <= 0) {
      return {};
    }
    return {build->second.real / walk->second.real, build->second.cpu / walk->second.cpu};
  }

 private:
  std::map<std::string, Times> times_;
};

int ExtraProcesses(int& argc, char** argv) {
  int extra = 2000;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--extra=", 8) == 0) extra = std::atoi(argv[i] + 8);
    else argv[kept++] = argv[i];
  }
  argc = kept;
  return extra;
}

}  // namespace

int main(int argc, char** argv) {
  int extra = ExtraProcesses(argc, argv);
  benchmark::Initialize(&argc, argv);
  Sleepers sleepers(extra);
  std::printf("extra sleeping processes: %zu\n", sleepers.Count());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  RatioReporter::Times ratio = reporter.Ratio();
  if (ratio.real > 0) {
    std::printf("BuildProcessList / bare walk: %.3f real time, %.3f CPU time (target: at most 1.2)\n",
                ratio.real, ratio.cpu);
  }
  benchmark::Shutdown();
  return 0;
}
