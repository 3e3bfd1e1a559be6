#include "supervision_tick.h"

#include <optional>
#include <vector>

#include "process_index.h"
#include "process_list.h"

namespace supervision {
namespace {

std::int64_t NowOf(const TickBindings& os) { return os.now ? os.now() : 0; }

// True while what the entry's last launch started runs; one that has ended
// is let go.
bool LaunchRuns(tRItem& entry) {
  if (!entry.Launched) return false;
  if (entry.Launched->Running()) return true;
  entry.Launched.reset();
  return false;
}

// `file`: the program file as this check resolved it, if it did.
// `launchRuns`: what its own launch started runs.
void SuperviseEntry(tRItem& entry, bool launchRuns, bool running,
                    const std::optional<platform::ResolvedProgram>& file, const TickBindings& os) {
  if (running) {
    entry.MissCount = 0;
    entry.Status.SawRunning(launchRuns, launchRuns ? entry.Launched->FirstPid() : 0, NowOf(os));
  } else if (entry.MissCount < kLaunchThreshold) {
    ++entry.MissCount;
    entry.Status.Missed(entry.MissCount, NowOf(os));
  } else if (LaunchInConsoleSession(entry, os, file) == LaunchOutcome::NotCreated) {
    entry.MissCount = 0;
  }
}

// The directory the program starts in: that of the file found for an
// unquoted path with blanks, else the one cut from the token.
std::optional<std::string> WorkingDirectory(const tRItem& entry,
                                            const platform::ResolvedProgram& file,
                                            const CommandLineRules& rules) {
  if (!file.needsApplicationName) return entry.Program.workingDirectory;
  return rules.CutDirectory(file.path);
}

}  // namespace

void SupervisionTick(std::uint16_t& countdown, tRList& watchList, const TickBindings& os) {
  if (countdown > 0) {
    --countdown;
    return;
  }
  std::vector<bool> launchRuns(watchList.Count());
  bool snapshotNeeded = false;
  for (std::size_t i = 0; i < watchList.Count(); ++i) {
    launchRuns[i] = LaunchRuns(watchList.Items(i));
    snapshotNeeded = snapshotNeeded || !launchRuns[i];
  }
  ProcessList processes;
  if (snapshotNeeded) BuildProcessList(os.processes, processes);
  ProcessIndex index(processes, os.rules);
  for (std::size_t i = 0; i < watchList.Count(); ++i) {
    tRItem& entry = watchList.Items(i);
    std::optional<platform::ResolvedProgram> file;
    const bool running = launchRuns[i] || index.Runs(entry.Program, os.files, file);
    SuperviseEntry(entry, launchRuns[i], running, file, os);
  }
}

LaunchOutcome LaunchInConsoleSession(tRItem& entry, const TickBindings& os,
                                     const std::optional<platform::ResolvedProgram>& file) {
  const std::unique_ptr<platform::ConsoleUser> user = os.console.QueryConsoleUser();
  if (!user) {
    entry.Status.NobodyAtConsole(NowOf(os));
    return LaunchOutcome::NoToken;
  }
  const platform::LaunchOptions options = LaunchOptionsFor(entry, os.files, os.rules, file);
  platform::StartAttempt attempt = os.console.Launch(*user, options);
  if (!attempt.started) {
    entry.Status.LaunchNotCreated(attempt.osError, attempt.osErrorText, NowOf(os));
    return LaunchOutcome::NotCreated;
  }
  entry.Launched = std::move(attempt.started);
  entry.Status.LaunchCreated(entry.Launched->FirstPid(), NowOf(os));
  return LaunchOutcome::Created;
}

platform::LaunchOptions LaunchOptionsFor(const tRItem& entry, platform::ProgramFiles& files,
                                         const CommandLineRules& rules,
                                         const std::optional<platform::ResolvedProgram>& file) {
  platform::LaunchOptions options;
  options.entryName = entry.Name;
  options.commandLine = entry.CommandLine;
  options.workingDirectory = entry.Program.workingDirectory;
  if (!entry.Program.candidates.empty()) {
    const platform::ResolvedProgram resolved = file ? *file : files.Resolve(entry.Program.candidates);
    if (resolved.needsApplicationName) options.applicationName = resolved.path;
    options.workingDirectory = WorkingDirectory(entry, resolved, rules);
  }
  return options;
}

std::vector<std::string> ProgramsUsersCanChange(const tRList& watchList, platform::ProgramFiles& files) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < watchList.Count(); ++i) {
    std::string text = ProgramUsersCanChange(watchList.Items(i), files);
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

std::string ProgramUsersCanChange(const tRItem& entry, platform::ProgramFiles& files) {
  if (entry.Program.candidates.empty()) return {};
  const platform::ResolvedProgram file = files.Resolve(entry.Program.candidates);
  if (!file.exists) return {};
  const std::string why = files.ChangeableByUsers(file.path);
  if (why.empty()) return {};
  return "The program of [" + entry.Name + "] can be changed by ordinary users: " + why;
}

void AdoptStartedPrograms(tRList& watchList, platform::ConsoleSession& console) {
  for (std::size_t i = 0; i < watchList.Count(); ++i) {
    tRItem& entry = watchList.Items(i);
    if (!entry.Launched) entry.Launched = console.FindStarted(entry.Name);
  }
}

}  // namespace supervision
