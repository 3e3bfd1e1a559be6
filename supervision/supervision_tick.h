// One timer tick of the service: count the start delay down, or find out
// which watched programs run and start what has been missing long enough in
// the console user's session.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line_rules.h"
#include "entry_status.h"
#include "hang_watch.h"
#include "launch_result.h"
#include "platform/console_session.h"
#include "platform/event_log.h"
#include "platform/process_table.h"
#include "platform/program_files.h"
#include "platform/window_probe.h"
#include "tick_pace.h"
#include "watch_list.h"

namespace supervision {

// An entry missing on this many supervision ticks in a row is started on the
// next one.
constexpr std::uint8_t kLaunchThreshold = 5;

// What a tick reaches of the operating system, and the rules it matches by.
struct TickBindings {
  platform::ProcessTable& processes;
  platform::ConsoleSession& console;
  platform::ProgramFiles& files;
  const CommandLineRules& rules;
  // Where a failed launch is reported (LogLaunchFailure), under
  // `eventSource`; null: nowhere.
  platform::EventLog* eventLog = nullptr;
  std::string eventSource{};
  // The time each entry's Status records; unset records 0.
  WallClock now = nullptr;
  // How long the service's tick lasts: the spans the rules count in ticks
  // (a short launch) follow it.
  std::chrono::milliseconds tick = kTickInterval;
  // Asks whether the console user's windows answer, for the entries with
  // HangSeconds; null: no window is judged.
  platform::WindowProbe* windows = nullptr;
  // The clock the hang rule counts by; unset reads 0.
  SteadyClock steady = nullptr;
};

// While `countdown` is above 0 it is decremented and nothing else happens.
// Otherwise every entry, in order, is found running (miss count 0), counted
// missing (+1 below the threshold) or started (created: stays at the
// threshold so an unseen start is retried next tick; not created: 0; no
// token: unchanged, tried again next tick). An entry runs while its own
// launch is alive (the binding's StartedProgram::Running), or while some
// process runs its program file (ProcessIndex::Runs) that no other entry's
// alive launch holds. A launch that has ended is let go. A process snapshot
// is taken only when some entry needs the second answer. Each entry's Status
// is told what its check found and how a launch went.
// An entry with HangSeconds also has its alive launch judged (HangWatch):
// the window probe is asked about the processes those launches list
// (StartedProgram::Processes, once each a check; no snapshot is taken for
// it, and no other process is asked about), and each launch's watchdog
// pings are taken. A launch that does not respond is ended
// whole (StartedProgram::EndAll), logged once and counted; until it has gone
// the entry is left as it is, and once gone it is started again at once
// unless another process runs its program.
// An error ends the tick; changes made to earlier entries stay.
void SupervisionTick(std::uint16_t& countdown, tRList& watchList, const TickBindings& os);

// Starts the entry's program as the console user; what was created replaces
// the entry's Launched, and the outcome, with the OS's error when nothing was
// created, becomes its LastLaunch (and is logged by LogLaunchFailure when
// `os` has an event log). The console user is released before this returns.
// `file`: the entry's program file as this check resolved it, if it did.
LaunchOutcome LaunchInConsoleSession(tRItem& entry, const TickBindings& os,
                                     const std::optional<platform::ResolvedProgram>& file = std::nullopt);

// What a launch of the entry is given now: its command line, its name, the
// program file as resolved (when it exists), and the directory the program
// starts in (the one cut from the token). For a command line that leaves the
// system to guess (an unquoted path with blanks) the launch names the file
// itself: the resolved file, which it starts in the directory of, or, when
// none of the spellings exists, the whole line's, so the launch fails as for
// a missing file and never runs a shorter prefix. `file` is the program file
// already resolved for this check (ResolveProgramFile); without it the file
// is resolved here.
platform::LaunchOptions LaunchOptionsFor(const tRItem& entry, platform::ProgramFiles& files,
                                         const CommandLineRules& rules,
                                         const std::optional<platform::ResolvedProgram>& file = std::nullopt);

// Gives each entry what an earlier run of the service started for it and
// still runs, so a restart does not start it a second time.
void AdoptStartedPrograms(tRList& watchList, platform::ConsoleSession& console);

// One text per entry whose program file exists and can be changed by users
// other than the administrators: then any of them chooses what runs as the
// console user.
std::vector<std::string> ProgramsUsersCanChange(const tRList& watchList, platform::ProgramFiles& files);
// The text of one entry, or empty. `file`: the entry's program file as the
// caller already resolved it (ResolveProgramFile); without it the file is
// resolved here.
std::string ProgramUsersCanChange(const tRItem& entry, platform::ProgramFiles& files,
                                  const std::optional<platform::ResolvedProgram>& file = std::nullopt);

}  // namespace supervision
