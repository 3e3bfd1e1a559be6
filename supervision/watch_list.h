// The watch list: the programs the service keeps running, in the order their
// sections stand in the configuration file, each with its miss counter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line_rules.h"
#include "entry_status.h"
#include "launch_result.h"
#include "platform/console_session.h"
#include "platform/profile.h"
#include "program_ref.h"

namespace supervision {

// One configured program.
class tRItem {
 public:
  std::string CommandLine;  // the section's "exe": what is started and matched
  std::string MFormValue;   // the section's "MForm": kept, not used
  std::uint8_t MissCount = 0;
  // The entry's own name: its section, with "~2", "~3"... added to a section
  // name that stands again further down (letter case aside).
  std::string Name;
  // The section as the file names it: where CommandLine and MFormValue were
  // read (the first section of that name).
  std::string Section;
  // CommandLine parsed once, when the list is loaded.
  ProgramRef Program;
  // What the last launch created (or an earlier run of the service did),
  // kept while it runs; replaced by the next launch.
  std::unique_ptr<platform::StartedProgram> Launched;
  // How the last launch went, with the OS's error when nothing was created;
  // nullopt before the first launch.
  std::optional<LaunchResult> LastLaunch;
  // The error of the failed launch last written to the event log; cleared by
  // a launch that creates, so one failure is logged once however often the
  // entry keeps failing the same way.
  std::optional<std::uint32_t> LoggedLaunchError;
  // What the checks and launches found, for the operator and monitoring.
  EntryStatus Status;
};

// Owns its entries; nothing is added, removed or reordered after loading.
class tRList {
 public:
  std::size_t Count() const { return items_.size(); }
  tRItem& Items(std::size_t index) { return *items_.at(index); }
  const tRItem& Items(std::size_t index) const { return *items_.at(index); }
  void Add(std::unique_ptr<tRItem> item) { items_.push_back(std::move(item)); }

 private:
  std::vector<std::unique_ptr<tRItem>> items_;
};

// The section of the options (any letter case) and the keys the list reads.
extern const char kOptionsSection[];
extern const char kStartDelayKey[];
extern const char kExeKey[];
extern const char kMFormKey[];

// Reads the start delay and one entry per program section from `ini` into a
// new list stored in `watchList`, each command line parsed by `rules`.
// Entries appended before an error (memory exhausted) stay in the list.
void LoadWatchList(platform::ProfileReader& ini, const CommandLineRules& rules,
                   std::unique_ptr<tRList>& watchList, std::uint16_t& delayTicks);

// Frees the entries and then the list; `watchList` is empty afterwards.
void ReleaseWatchList(std::unique_ptr<tRList>& watchList);

}  // namespace supervision
