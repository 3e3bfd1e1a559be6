#include "supervision_tick.h"

#include "owned_handle.h"
#include "process_index.h"
#include "process_list.h"
#include "program_ref.h"

namespace supervision {
namespace {

using TokenGuard = OwnedHandle<platform::ConsoleSession, &platform::ConsoleSession::CloseToken>;

void SuperviseEntry(tRItem& entry, ProcessIndex& index, const TickBindings& os) {
  if (index.Contains(ParseProgram(entry.CommandLine, os.style))) {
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
  ProcessIndex index(processes, os.style);
  for (std::size_t i = 0; i < watchList.Count(); ++i) SuperviseEntry(watchList.Items(i), index, os);
}

LaunchOutcome LaunchInConsoleSession(const tRItem& entry, const TickBindings& os) {
  TokenGuard token(os.console, os.console.QueryConsoleUserToken());
  if (token.Get() == nullptr) return LaunchOutcome::NoToken;
  platform::LaunchOptions options;
  options.commandLine = entry.CommandLine;
  options.workingDirectory = ParseProgram(entry.CommandLine, os.style).workingDirectory;
  return os.console.CreateProcessAsUser(token.Get(), options) ? LaunchOutcome::Created
                                                              : LaunchOutcome::NotCreated;
}

}  // namespace supervision
