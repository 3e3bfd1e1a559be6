// One watched program: what its program section configures, made into an
// entry in one place, and what the checks and launches have found since.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "command_line_rules.h"
#include "entry_status.h"
#include "hang_watch.h"
#include "launch_result.h"
#include "platform/console_session.h"
#include "program_ref.h"

namespace supervision {

// What one program section gives its entry.
struct EntrySettings {
  // The entry's own name: its section, with "~2", "~3"... added to a section
  // name that stands again further down (letter case aside).
  std::string name{};
  // The section as the file names it: where the values were read (the first
  // section of that name).
  std::string section{};
  std::string commandLine{};  // the section's "exe"
  std::string mForm{};        // the section's "MForm"
  std::string hangSeconds{};  // the section's "HangSeconds", as written
};

// One configured program. The constructor is the only way to make one: the
// command line is parsed there, and what it sets is fixed afterwards, so the
// program an entry looks for is always the one its command line starts.
class tRItem {
 public:
  tRItem(EntrySettings settings, const CommandLineRules& rules);

  const std::string CommandLine;  // the section's "exe": what is started and matched
  const std::string MFormValue;   // the section's "MForm": kept, not used
  const std::string Name;         // EntrySettings::name
  const std::string Section;      // EntrySettings::section
  // The section's "HangSeconds" as written, and the seconds it sets (0: off).
  const std::string HangSecondsValue;
  const std::uint32_t HangSeconds;
  // CommandLine parsed once, when the entry is made.
  const ProgramRef Program;

  std::uint8_t MissCount = 0;
  // What the last launch created (or an earlier run of the service did),
  // kept while it runs; replaced by the next launch.
  std::unique_ptr<platform::StartedProgram> Launched;
  // A check has seen Launched alive (or it was found again after a restart,
  // alive). A launch that ends before that is a start that failed.
  bool LaunchSeenAlive = false;
  // How the last launch went, with the OS's error when nothing was created;
  // nullopt before the first launch.
  std::optional<LaunchResult> LastLaunch;
  // The failed start last written to the event log; cleared once a check
  // sees the program running, so one failure is logged once however often
  // the entry keeps failing the same way.
  std::optional<LaunchFailure> LoggedLaunchFailure;
  // Whether the event log was last told the entry is failing, so its rise
  // and its fall are each written once.
  bool LoggedFailing = false;
  // Whether the alive launch still answers; set for each launch while
  // HangSeconds is on.
  std::optional<HangWatch> Hang;
  // The alive launch was ended for not answering and has not gone yet: it
  // is neither judged again nor counted as running, and the entry is
  // started again once it has gone.
  bool EndingHung = false;
  // What the checks and launches found, for the operator and monitoring.
  EntryStatus Status;
};

}  // namespace supervision
