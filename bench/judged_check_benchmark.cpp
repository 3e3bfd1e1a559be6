// What judging whether launches respond costs a check. 20 entries whose
// launches all run (each a first process with a helper below it), 5 of them
// with HangSeconds, against the same check without the key, on a machine
// with --extra=N (2000 unless told) more processes of another user, in
// chains 60 deep: no user's layout may change what a check costs. Both ways
// a launch is followed: by its keeper (a child of this process, as a keeper
// is the service's), and, where this machine lets root make cgroups, by a
// cgroup of its own. Each judged check's ratio to its check without the key
// is printed (target: at most 1.5).
//   vessik_bench_judged_check --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "platform/posix/cgroups/cgroup_files.h"
#include "platform/posix/console/launch_environment.h"
#include "platform/posix/follow/cgroup_program.h"
#include "platform/posix/follow/keeper_program.h"
#include "platform/posix/follow/own_child.h"
#include "platform/posix/processes/proc_process_table.h"
#include "platform/posix/processes/proc_program_files.h"
#include "supervision/supervision_tick.h"

namespace {

constexpr int kEntries = 20;
constexpr int kJudged = 5;
constexpr int kChainDepth = 60;
constexpr uid_t kOtherUser = 65534;  // nobody

[[noreturn]] void WaitForever() {
  for (;;) ::pause();
}

// This process and `depth - 1` more below it, each the parent of the next;
// the last one says so on `ready`.
[[noreturn]] void Chain(int depth, int ready) {
  for (int level = 1; level < depth; ++level) {
    if (::fork() != 0) WaitForever();
  }
  if (::write(ready, "x", 1) != 1) ::_exit(1);
  WaitForever();
}

// Process groups of this process's children, each a chain, killed and
// reaped at the end (this process is their subreaper).
class Chains {
 public:
  Chains() {
    if (::pipe2(ready_, O_CLOEXEC) != 0) ready_[0] = ready_[1] = -1;
  }
  ~Chains() {
    for (const pid_t group : groups_) ::kill(-group, SIGKILL);
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    ::close(ready_[0]);
    ::close(ready_[1]);
  }
  Chains(const Chains&) = delete;
  Chains& operator=(const Chains&) = delete;

  // A chain of `depth` in a group of its own, after `prepare` has run in its
  // first process; its first pid, or -1.
  pid_t Start(int depth, const std::function<void()>& prepare) {
    const pid_t first = ::fork();
    if (first == 0) {
      ::setpgid(0, 0);
      prepare();
      Chain(depth, ready_[1]);
    }
    if (first < 0) return -1;
    ::setpgid(first, first);
    groups_.push_back(first);
    char byte;
    while (::read(ready_[0], &byte, 1) < 0 && errno == EINTR) {
    }
    return first;
  }

 private:
  int ready_[2];
  std::vector<pid_t> groups_;
};

// Whom every launch runs as, and the agent asks for.
const platform::SessionUser kConsoleUser{"1000", "c1"};

// An agent that has nothing to say yet; counts the processes it is asked about.
class QuietProbe final : public platform::WindowProbe {
 public:
  std::size_t asked = 0;
  platform::WindowReport Probe(const platform::ProcessesOf& processesOf) override {
    asked = processesOf(kConsoleUser).size();
    return {true, {}};
  }
  void Stop() override {}
  platform::WindowTesting Describe() override { return {}; }
};

using MakeLaunch = std::function<std::unique_ptr<platform::StartedProgram>(int entry)>;

// Whole checks of 20 entries, `judged` of them with HangSeconds.
void Checks(benchmark::State& state, const MakeLaunch& launched, int judged) {
  platform::posix::ProcProcessTable table;
  bench::UnaskedConsole console;
  platform::posix::ProcProgramFiles files(platform::posix::kLaunchPath);
  const supervision::PosixCommandLineRules rules;
  QuietProbe probe;
  supervision::tRList list;
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "app" + std::to_string(i);
    supervision::tRItem& item = list.Add(std::make_unique<supervision::tRItem>(
        supervision::EntrySettings{.name = name,
                                   .section = name,
                                   .commandLine = "/opt/" + name + "/run --kiosk",
                                   .hangSeconds = i < judged ? "10" : ""},
        rules));
    item.Launched = launched(i);
  }
  supervision::TickBindings os{table, console, files, rules};
  os.windows = &probe;
  os.steady = [] { return std::int64_t{0}; };
  std::uint16_t countdown = 0;
  for (auto _ : state) supervision::SupervisionTick(countdown, list, os);
  state.counters["processes_asked_about"] = static_cast<double>(probe.asked);
}

// Keeper mode: a keeper that started a first process with a helper below it.
MakeLaunch KeeperLaunches(Chains& chains) {
  auto keepers = std::make_shared<std::vector<pid_t>>();
  for (int i = 0; i < kEntries; ++i) keepers->push_back(chains.Start(3, [] {}));
  return [keepers](int entry) -> std::unique_ptr<platform::StartedProgram> {
    const pid_t pid = (*keepers)[static_cast<std::size_t>(entry)];
    platform::posix::ScopedFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    auto keeper = std::make_unique<platform::posix::KeeperProcess>(
        std::make_unique<platform::posix::OwnChild>(std::move(pidfd), pid, nullptr), platform::posix::ScopedFd(), 0);
    auto launch = std::make_unique<platform::posix::KeeperProgram>(std::move(keeper));
    launch->KeepRunsAs(kConsoleUser);
    return launch;
  };
}

// Cgroup mode: a cgroup per launch beneath one of this run's own, holding a
// first process with a helper below it. Removed once its processes have gone.
class LaunchCgroups {
 public:
  LaunchCgroups() : unified_(platform::posix::UnifiedCgroupRoot("/sys/fs/cgroup")) {
    const std::string base = "/vessik-bench-" + std::to_string(::getpid());
    if (unified_.empty() || ::mkdir((unified_ + base).c_str(), 0755) != 0) return;
    base_ = base;
  }
  ~LaunchCgroups() {
    if (base_.empty()) return;
    for (int i = 0; i < 100; ++i) {
      bool left = false;
      for (const std::string& path : paths_) {
        if (::rmdir((unified_ + path).c_str()) != 0 && errno == EBUSY) left = true;
      }
      if (!left && ::rmdir((unified_ + base_).c_str()) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  LaunchCgroups(const LaunchCgroups&) = delete;
  LaunchCgroups& operator=(const LaunchCgroups&) = delete;
  bool Usable() const { return !base_.empty(); }

  MakeLaunch Launches(Chains& chains) {
    for (int i = 0; i < kEntries; ++i) {
      const std::string path = base_ + "/vessik-app" + std::to_string(i) + ".scope";
      if (::mkdir((unified_ + path).c_str(), 0755) != 0) continue;
      paths_.push_back(path);
      const std::string procs = unified_ + path + "/cgroup.procs";
      chains.Start(2, [&procs] {
        const int fd = ::open(procs.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::write(fd, "0", 1) != 1) ::_exit(1);
        ::close(fd);
      });
    }
    return [this](int entry) -> std::unique_ptr<platform::StartedProgram> {
      // Found again after a restart: alive while the cgroup holds a process.
      auto launch = std::make_unique<platform::posix::CgroupProgram>(
          unified_, paths_.at(static_cast<std::size_t>(entry)), nullptr, false);
      launch->KeepRunsAs(kConsoleUser);
      return launch;
    };
  }

 private:
  std::string unified_;
  std::string base_;
  std::vector<std::string> paths_;
};

// Prints the usual table and remembers each benchmark's times per iteration
// (the median when repetitions give one, else the last run).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        times_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Real and CPU time of `judged` over `without`; zero when one is missing.
  std::pair<double, double> Ratio(const std::string& judged, const std::string& without) const {
    const auto a = times_.find(judged);
    const auto b = times_.find(without);
    if (a == times_.end() || b == times_.end() || b->second.first <= 0 || b->second.second <= 0) return {0, 0};
    return {a->second.first / b->second.first, a->second.second / b->second.second};
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const int extra = bench::ExtraProcesses(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Orphans of the chains come back here to be reaped.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  {
    // Declared first, so removed last: once the chains have gone.
    LaunchCgroups cgroups;
    Chains chains;
    for (int made = 0; made + kChainDepth <= extra; made += kChainDepth) {
      chains.Start(kChainDepth, [] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(1);
      });
    }
    std::printf("another user's processes: %d, in chains %d deep\n", extra / kChainDepth * kChainDepth, kChainDepth);
    const MakeLaunch keepers = KeeperLaunches(chains);
    benchmark::RegisterBenchmark("KeeperCheckWithoutKey", [&](benchmark::State& s) { Checks(s, keepers, 0); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("KeeperCheckJudged", [&](benchmark::State& s) { Checks(s, keepers, kJudged); })
        ->Unit(benchmark::kMicrosecond);
    MakeLaunch scopes;
    if (cgroups.Usable()) {
      scopes = cgroups.Launches(chains);
      benchmark::RegisterBenchmark("CgroupCheckWithoutKey", [&](benchmark::State& s) { Checks(s, scopes, 0); })
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("CgroupCheckJudged", [&](benchmark::State& s) { Checks(s, scopes, kJudged); })
          ->Unit(benchmark::kMicrosecond);
    } else {
      std::printf("no cgroup of this run's own could be made: cgroup mode is not measured\n");
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* mode : {"Keeper", "Cgroup"}) {
      const auto [real, cpu] =
          reporter.Ratio(std::string(mode) + "CheckJudged", std::string(mode) + "CheckWithoutKey");
      if (real <= 0) continue;
      std::printf("%s mode, judged / without the key: %.2f real time, %.2f CPU time (target: at most 1.5)\n", mode,
                  real, cpu);
    }
  }
  benchmark::Shutdown();
  return 0;
}
