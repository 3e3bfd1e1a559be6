#include "watch_list.h"

#include <map>

#include "platform/text.h"
#include "start_delay.h"

namespace supervision {

const char kOptionsSection[] = "OPTIONS";
const char kStartDelayKey[] = "StartDelay";
const char kExeKey[] = "exe";
const char kMFormKey[] = "MForm";
const char kHangSecondsKey[] = "HangSeconds";

namespace {

// Section names repeat only by mistake, but each entry still needs a name of
// its own.
std::string UniqueName(const std::string& section, std::map<std::string, int>& seen) {
  const int count = ++seen[platform::AsciiUpper(section)];
  return count == 1 ? section : section + "~" + std::to_string(count);
}

}  // namespace

void LoadWatchList(platform::ProfileReader& ini, const CommandLineRules& rules,
                   std::unique_ptr<tRList>& watchList, std::uint16_t& delayTicks) {
  watchList = std::make_unique<tRList>();
  std::map<std::string, int> seen;
  delayTicks = DelayTicksFor(ParseStartDelay(ini.ReadString(kOptionsSection, kStartDelayKey, "")));
  for (const std::string& section : ini.ReadSections()) {
    // Only a to z fold: the options section is recognised the same way in
    // every locale.
    if (platform::AsciiUpper(section) == kOptionsSection) continue;
    watchList->Add(std::make_unique<tRItem>(EntrySettings{.name = UniqueName(section, seen),
                                                          .section = section,
                                                          .commandLine = ini.ReadString(section, kExeKey, ""),
                                                          .mForm = ini.ReadString(section, kMFormKey, ""),
                                                          .hangSeconds = ini.ReadString(section, kHangSecondsKey, "")},
                                            rules));
  }
}

void ReleaseWatchList(std::unique_ptr<tRList>& watchList) { watchList.reset(); }

}  // namespace supervision
