// How the tick's match scales: every watch entry looked up among the names of
// all running processes. With keys folded once per name the cost grows with
// names plus entries; the pairwise baseline shows what it would be otherwise.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "supervision/command_line_rules.h"
#include "supervision/process_index.h"
#include "supervision/program_ref.h"

namespace {

// Windows paths over a single-byte code page whose keys fold ASCII letters.
class AsciiCodePage final : public platform::AnsiCodePage {
 public:
  bool IsLeadByte(unsigned char) const override { return false; }
  std::string NameKey(const std::string& name) const override { return platform::AsciiLower(name); }
};

// Every spelling is an existing file of its own: the benchmark measures the
// index, not the file system.
class TextProgramFiles final : public platform::ProgramFiles {
 public:
  platform::ResolvedProgram Resolve(const std::vector<std::string>& candidates) override {
    platform::ResolvedProgram resolved;
    if (!candidates.empty()) resolved.path = candidates.back();
    resolved.exists = !candidates.empty();
    return resolved;
  }
  bool RunsFile(std::uint32_t, const platform::ResolvedProgram&) override { return true; }
  std::string ChangeableByUsers(const std::string&) override { return std::string(); }
};

const AsciiCodePage kCodePage;
const supervision::WindowsCommandLineRules kWindows(kCodePage);

supervision::ProcessList MakeProcesses(int count) {
  supervision::ProcessList list;
  for (int i = 0; i < count; ++i) {
    list.push_back({"C:\\Program Files\\Vendor " + std::to_string(i % 97) + "\\Tool" + std::to_string(i) + ".exe",
                    static_cast<std::uint32_t>(i)});
  }
  return list;
}

// Half the entries run, half do not; a few are bare names or carry arguments.
std::vector<std::string> MakeEntries(int count) {
  std::vector<std::string> entries;
  for (int i = 0; i < count; ++i) {
    const std::string path = "C:\\Program Files\\Vendor " + std::to_string(i % 97) + "\\TOOL" +
                             std::to_string(i % 2 == 0 ? i : 1000000 + i) + ".exe";
    if (i % 10 == 3) {
      entries.push_back("Tool" + std::to_string(i) + ".exe");
    } else if (i % 10 == 7) {
      entries.push_back("\"" + path + "\" /kiosk");
    } else {
      entries.push_back(path);
    }
  }
  return entries;
}

void BM_TickMatch(benchmark::State& state) {
  const auto processes = MakeProcesses(static_cast<int>(state.range(0)));
  // Entries are parsed once, when the watch list loads.
  std::vector<supervision::ProgramRef> programs;
  for (const auto& entry : MakeEntries(static_cast<int>(state.range(1)))) {
    programs.push_back(supervision::ParseProgram(entry, kWindows));
  }
  TextProgramFiles files;
  for (auto _ : state) {
    supervision::ProcessIndex index(processes, kWindows);
    int found = 0;
    for (const auto& program : programs) found += index.Runs(program, files);
    benchmark::DoNotOptimize(found);
  }
  state.counters["names+entries"] = static_cast<double>(state.range(0) + state.range(1));
}

// What a comparison of every entry with every name costs (not used by the service).
void BM_PairwiseBaseline(benchmark::State& state) {
  const auto processes = MakeProcesses(static_cast<int>(state.range(0)));
  const auto entries = MakeEntries(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    int found = 0;
    for (const auto& entry : entries) {
      const std::string key = kWindows.NameKey(entry);
      for (const auto& p : processes) {
        if (kWindows.NameKey(p.name) == key) {
          ++found;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(found);
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int names : {1000, 5000, 20000}) {
    for (int entries : {10, 200, 1000}) b->Args({names, entries});
  }
}

BENCHMARK(BM_TickMatch)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PairwiseBaseline)->Args({1000, 10})->Args({5000, 200})->Args({20000, 1000})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
