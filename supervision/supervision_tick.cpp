#include "supervision_tick.h"

#include "process_index.h"
#include "process_list.h"

namespace supervision {
namespace {

void SuperviseEntry(tRItem& entry, ProcessIndex& index, const TickBindings& os) {
  if (index.Contains(entry.Program)) {
    entry.MissCount = 0;
  } else if (entry.MissCount < kLaunchThreshold) {
    ++entry.MissCount;
  } else if (LaunchInConsoleSession(entry, os) == LaunchOutcome::NotCreated) {
    entry.MissCount = 0;
  }
}

}  // namespace

void SupervisionTick(std::uint16_t& countdown, tRList& watchList, const TickBindings& os) {
  if (countdown > 0) {
    --countdown;
    return;
  }
  ProcessList processes;
  BuildProcessList(os.processes, processes);
  ProcessIndex index(processes, os.rules);
  for (std::size_t i = 0; i < watchList.Count(); ++i) SuperviseEntry(watchList.Items(i), index, os);
}

LaunchOutcome LaunchInConsoleSession(tRItem& entry, const TickBindings& os) {
  const std::unique_ptr<platform::ConsoleUser> user = os.console.QueryConsoleUser();
  if (!user) return LaunchOutcome::NoToken;
  platform::LaunchOptions options;
  options.commandLine = entry.CommandLine;
  options.workingDirectory = entry.Program.workingDirectory;
  std::unique_ptr<platform::StartedProgram> started = os.console.Launch(*user, options);
  if (!started) return LaunchOutcome::NotCreated;
  entry.Launched = std::move(started);
  return LaunchOutcome::Created;
}

}  // namespace supervision
