#include "gather.h"

#include <chrono>
#include <memory>

#include "findings.h"
#include "service_view_report.h"
#include "supervision/process_index.h"
#include "supervision/process_list.h"
#include "supervision/start_delay.h"
#include "supervision/supervision_tick.h"
#include "supervision/watch_list.h"

namespace check {
namespace {

Report::File FileOf(const platform::OpenedProfile& opened) {
  if (opened.missing) return Report::File::Missing;
  return opened.problem.empty() ? Report::File::Read : Report::File::Untrusted;
}

// The entry as the tick and the launch would take it, from the parts the
// service computes them with.
EntryReport DescribeEntry(const supervision::tRItem& item, platform::ProfileReader& ini,
                          const CheckInputs& in) {
  EntryReport entry;
  entry.name = item.Name;
  const std::optional<platform::ProfileValue> exe = ini.ReadValue(item.Section, supervision::kExeKey);
  entry.hasExe = exe.has_value();
  entry.commandLine = item.CommandLine;
  entry.written = exe ? exe->written : std::string();
  const supervision::ProgramRef& program = item.Program;
  entry.token = program.token;
  entry.byFileName = !program.token.empty() && !program.hasDirectory;
  entry.matchName = program.matchName;
  if (!program.candidates.empty()) {
    const platform::ResolvedProgram file = in.files.Resolve(program.candidates);
    entry.programFile = file.path;
    entry.fileExists = file.exists;
  }
  const platform::LaunchOptions launch = supervision::LaunchOptionsFor(item, in.files, in.rules);
  entry.workingDirectory = launch.workingDirectory;
  entry.applicationName = launch.applicationName;
  entry.startedRuns = in.console.FindStarted(item.Name) != nullptr;
  return entry;
}

void AddProcesses(EntryReport& entry, const supervision::ProgramRef& program,
                  supervision::ProcessIndex& index, const CheckInputs& in) {
  for (const supervision::ProcessItem* process : index.Matches(program, in.files)) {
    entry.processes.push_back({process->pid, process->name, in.owners.Of(process->pid)});
  }
}

// The service's view, when its status file is there: it runs while the file
// says so and the process that wrote it is still in the list.
void AddServiceView(Report& report, const supervision::ProcessList& processes, const std::string& statusPath) {
  if (statusPath.empty()) return;
  const std::optional<std::string> text = ReadWholeFile(statusPath);
  if (!text) return;
  ServiceView view = ReadServiceView(statusPath, *text);
  bool writerRuns = false;
  for (const supervision::ProcessItem& item : processes) writerRuns = writerRuns || item.pid == view.pid;
  view.running = view.running && writerRuns;
  for (Warning& warning : ServiceViewWarnings(view, report.entries.size())) report.warnings.push_back(std::move(warning));
  report.service = std::move(view);
}

}  // namespace

Report GatherReport(const CheckInputs& in) {
  Report report;
  report.configurationPath = in.configurationPath;
  report.tickSeconds = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(supervision::kTickInterval).count());
  const platform::OpenedProfile opened = in.openProfile(in.configurationPath);
  report.file = FileOf(opened);
  report.problem = opened.problem;
  std::unique_ptr<supervision::tRList> list;
  supervision::LoadWatchList(*opened.reader, in.rules, list, report.delayTicks);
  if (auto delay = opened.reader->ReadValue(supervision::kOptionsSection, supervision::kStartDelayKey)) {
    report.startDelayText = delay->value;
  }
  report.startDelay = supervision::ParseStartDelay(report.startDelayText.value_or(""));

  supervision::ProcessList processes;
  supervision::BuildProcessList(in.processes, processes);
  supervision::ProcessIndex index(processes, in.rules);
  for (std::size_t i = 0; i < list->Count(); ++i) {
    const supervision::tRItem& item = list->Items(i);
    report.entries.push_back(DescribeEntry(item, *opened.reader, in));
    AddProcesses(report.entries.back(), item.Program, index, in);
  }
  report.console = in.console.DescribeConsole();
  report.warnings = FindWarnings(*list, report, in.files, in.rules);
  AddServiceView(report, processes, in.statusPath);
  return report;
}

}  // namespace check
