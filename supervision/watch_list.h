// The watch list: the programs the service keeps running, in the order their
// sections stand in the configuration file, each with its miss counter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "command_line_rules.h"
#include "platform/profile.h"
#include "watch_entry.h"

namespace supervision {

// Owns its entries; nothing is added, removed or reordered after loading.
class tRList {
 public:
  std::size_t Count() const { return items_.size(); }
  tRItem& Items(std::size_t index) { return *items_.at(index); }
  const tRItem& Items(std::size_t index) const { return *items_.at(index); }
  tRItem& Add(std::unique_ptr<tRItem> item) { return *items_.emplace_back(std::move(item)); }

 private:
  std::vector<std::unique_ptr<tRItem>> items_;
};

// The section of the options (any letter case) and the keys the list reads.
extern const char kOptionsSection[];
extern const char kStartDelayKey[];
extern const char kExeKey[];
extern const char kMFormKey[];
extern const char kHangSecondsKey[];

// Reads the start delay and one entry per program section from `ini` into a
// new list stored in `watchList`, each command line parsed by `rules`.
// Entries appended before an error (memory exhausted) stay in the list.
void LoadWatchList(platform::ProfileReader& ini, const CommandLineRules& rules,
                   std::unique_ptr<tRList>& watchList, std::uint16_t& delayTicks);

// Frees the entries and then the list; `watchList` is empty afterwards.
void ReleaseWatchList(std::unique_ptr<tRList>& watchList);

}  // namespace supervision
