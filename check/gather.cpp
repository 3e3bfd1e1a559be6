#include "gather.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "checked_entry.h"
#include "findings.h"
#include "service_view_report.h"
#include "supervision/launch_claims.h"
#include "supervision/process_index.h"
#include "supervision/process_list.h"
#include "supervision/program_ref.h"
#include "supervision/start_delay.h"
#include "supervision/supervision_tick.h"
#include "supervision/watch_list.h"

namespace check {
namespace {

Report::File FileOf(const platform::OpenedProfile& opened) {
  if (opened.missing) return Report::File::Missing;
  if (opened.notOpened) return Report::File::NotOpened;
  if (opened.unreadable) return Report::File::Unreadable;
  return opened.problem.empty() ? Report::File::Read : Report::File::Untrusted;
}

// The entry with its program file resolved as the service resolves it, once
// for the whole check.
CheckedEntry CheckEntry(const supervision::tRItem& item, platform::ProgramFiles& files) {
  const supervision::ProgramRef& program = item.Program;
  CheckedEntry checked{item, std::nullopt, std::nullopt};
  if (program.candidates.empty()) return checked;
  checked.file = supervision::ResolveProgramFile(program, files);
  if (supervision::NeedsApplicationName(program) && checked.file->exists) {
    checked.tokenFile = files.Resolve({program.candidates.back()});
  }
  return checked;
}

// The entry as the tick and the launch would take it, from the parts the
// service computes them with.
EntryReport DescribeEntry(const CheckedEntry& checked, platform::ProfileReader& ini, const CheckInputs& in) {
  const supervision::tRItem& item = checked.item;
  EntryReport entry;
  entry.name = item.Name;
  const std::optional<platform::ProfileValue> exe = ini.ReadValue(item.Section, supervision::kExeKey);
  entry.hasExe = exe.has_value();
  entry.commandLine = item.CommandLine;
  entry.written = exe ? exe->written : std::string();
  const supervision::ProgramRef& program = item.Program;
  entry.token = program.token;
  entry.byFileName = supervision::KnownByFileName(program);
  entry.matchName = program.matchName;
  if (checked.file) {
    entry.programFile = checked.file->path;
    entry.fileExists = checked.file->exists;
    entry.unquotedBlanks = supervision::NeedsApplicationName(program);
    if (entry.unquotedBlanks) entry.shortestPrefix = program.candidates.back();
  }
  const platform::LaunchOptions launch = supervision::LaunchOptionsFor(item, in.files, in.rules, checked.file);
  entry.workingDirectory = launch.workingDirectory;
  entry.applicationName = launch.applicationName;
  if (auto hang = ini.ReadValue(item.Section, supervision::kHangSecondsKey)) entry.hangSecondsText = hang->value;
  entry.hangSeconds = item.HangSeconds;
  return entry;
}

// Every process that runs the program, each with the entry whose launch
// holds it, if another's does: the tick does not count those for this one.
void AddProcesses(EntryReport& entry, CheckedEntry& checked, supervision::tRList& list, std::size_t self,
                  supervision::ProcessIndex& index, const CheckInputs& in) {
  for (const supervision::ProcessItem* process : index.Matches(checked.item.Program, in.files, checked.file)) {
    const supervision::tRItem* holder = supervision::HeldByAnotherEntry(list, self, process->pid);
    entry.processes.push_back({process->pid, process->name, in.owners.Of(process->pid),
                               holder != nullptr ? holder->Name : std::string()});
  }
}

// The service's view, when its status file is there: it runs while the file
// says so and the process that wrote it is still in the list. A user who
// cannot see other users' processes may not see the service's either: the
// file's word and its heartbeat are all there is to go by.
void AddServiceView(Report& report, const supervision::ProcessList& processes, const std::string& statusPath) {
  if (statusPath.empty()) return;
  const std::optional<std::string> text = ReadWholeFile(statusPath);
  if (!text) return;
  ServiceView view = ReadServiceView(statusPath, *text);
  bool writerRuns = report.limitedView;
  for (const supervision::ProcessItem& item : processes) writerRuns = writerRuns || item.pid == view.pid;
  view.running = view.running && writerRuns;
  for (Warning& warning : ServiceViewWarnings(view, report.entries.size())) report.warnings.push_back(std::move(warning));
  report.service = std::move(view);
}

// Each entry's state as the service's status file gives it.
void TakeStatesFromService(Report& report) {
  if (!report.service || !report.service->readable) return;
  for (EntryReport& entry : report.entries) {
    const EntryView* seen = FindEntryView(*report.service, entry.name);
    entry.fromStatusFile = true;
    entry.serviceSaysRunning = seen != nullptr && seen->state == "running";
  }
}

// The file at `path` as `open` gives it, its entries loaded by the
// service's loader and its start delay read.
std::unique_ptr<supervision::tRList> ReadConfigurationInto(Report& report, const platform::ProfileOpener& open,
                                                           const std::string& path, const CheckInputs& in,
                                                           platform::OpenedProfile& opened) {
  report.configurationPath = path;
  report.tickSeconds = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(supervision::kTickInterval).count());
  report.now = in.now;
  opened = open(path);
  report.file = FileOf(opened);
  report.problem = opened.problem;
  std::unique_ptr<supervision::tRList> list;
  supervision::LoadWatchList(*opened.reader, in.rules, list, report.delayTicks);
  if (auto delay = opened.reader->ReadValue(supervision::kOptionsSection, supervision::kStartDelayKey)) {
    report.startDelayText = delay->value;
  }
  report.startDelay = supervision::ParseStartDelay(report.startDelayText.value_or(""));
  report.serviceFolder = in.serviceFolder;
  return list;
}

}  // namespace

Report GatherReport(const CheckInputs& in) {
  Report report;
  platform::OpenedProfile opened;
  const std::unique_ptr<supervision::tRList> list =
      ReadConfigurationInto(report, in.openProfile, in.configurationPath, in, opened);
  report.limitedView = !in.seesEveryProcess;
  // Asked once on its own: an empty list would otherwise read as "nothing
  // runs".
  report.processesUnreadable = in.processes.TakeSnapshot() == nullptr;
  supervision::ProcessList processes;
  supervision::BuildProcessList(in.processes, processes);
  supervision::ProcessIndex index(processes, in.rules);
  // What the service started for each entry and still runs, as a restarted
  // service would take it over; its records are the service's own, and a
  // limited view goes by the status file instead.
  if (!report.limitedView) supervision::AdoptStartedPrograms(*list, in.console);
  std::vector<CheckedEntry> checked;
  for (std::size_t i = 0; i < list->Count(); ++i) {
    CheckedEntry& entry = checked.emplace_back(CheckEntry(list->Items(i), in.files));
    report.entries.push_back(DescribeEntry(entry, *opened.reader, in));
    report.entries.back().startedRuns = entry.item.Launched != nullptr;
    if (!report.limitedView) AddProcesses(report.entries.back(), entry, *list, i, index, in);
  }
  report.console = in.console.DescribeConsole();
  report.windowTesting = in.windowProbe != nullptr ? in.windowProbe->Describe() : platform::WindowTesting{};
  report.warnings = FindWarnings(checked, report, in.files, in.rules);
  AddServiceView(report, processes, in.statusPath);
  if (report.limitedView) TakeStatesFromService(report);
  return report;
}

Report GatherCandidateReport(const CheckInputs& in, const std::string& path) {
  Report report;
  report.candidate = true;
  platform::OpenedProfile opened;
  const std::unique_ptr<supervision::tRList> list = ReadConfigurationInto(report, in.readCandidate, path, in, opened);
  std::vector<CheckedEntry> checked;
  for (std::size_t i = 0; i < list->Count(); ++i) {
    CheckedEntry& entry = checked.emplace_back(CheckEntry(list->Items(i), in.files));
    report.entries.push_back(DescribeEntry(entry, *opened.reader, in));
  }
  report.warnings = FindWarnings(checked, report, in.files, in.rules);
  return report;
}

}  // namespace check
