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
#include "platform/console_session.h"
#include "platform/process_table.h"
#include "platform/program_files.h"
#include "watch_list.h"

namespace supervision {

// How often the service ticks: one check, or one step of the start delay.
constexpr std::chrono::milliseconds kTickInterval{5000};

// An entry missing on this many supervision ticks in a row is started on the
// next one.
constexpr std::uint8_t kLaunchThreshold = 5;

enum class LaunchOutcome { NoToken, Created, NotCreated };

// What a tick reaches of the operating system, and the rules it matches by.
struct TickBindings {
  platform::ProcessTable& processes;
  platform::ConsoleSession& console;
  platform::ProgramFiles& files;
  const CommandLineRules& rules;
  // The time each entry's status records; unset records 0.
  WallClock now = nullptr;
};

// While `countdown` is above 0 it is decremented and nothing else happens.
// Otherwise every entry, in order, is found running (miss count 0), counted
// missing (+1 below the threshold) or started (created: stays at the
// threshold so an unseen start is retried next tick; not created: 0; no
// token: unchanged, tried again next tick). An entry runs while what its
// last launch started runs, or while some process runs its program file; a
// process snapshot is taken only when some entry needs the second answer.
// Each entry's Status is told what its check found and how a launch went.
// An error ends the tick; changes made to earlier entries stay.
void SupervisionTick(std::uint16_t& countdown, tRList& watchList, const TickBindings& os);

// Starts the entry's program as the console user, in the directory of its
// program token; what was created replaces the entry's Launched. The console
// user is released before this returns. The entry's Status records the
// outcome.
// `file`: the entry's program file as this check resolved it, if it did.
LaunchOutcome LaunchInConsoleSession(tRItem& entry, const TickBindings& os,
                                     const std::optional<platform::ResolvedProgram>& file = std::nullopt);

// What a launch of the entry is given now: its command line, its name, the
// directory the program starts in (that of the file found for an unquoted
// path with blanks, else the one cut from the token) and, when the command
// line leaves the system to guess, the program file. `file` is the program
// file already resolved for this check; without it the file is resolved here.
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
// The text of one entry, or empty.
std::string ProgramUsersCanChange(const tRItem& entry, platform::ProgramFiles& files);

}  // namespace supervision
