#include "watch_list.h"

#include "platform/text.h"
#include "start_delay.h"

namespace supervision {
namespace {

const char kOptionsSection[] = "OPTIONS";

}  // namespace

void LoadWatchList(platform::ProfileReader& ini, const CommandLineRules& rules,
                   std::unique_ptr<tRList>& watchList, std::uint16_t& delayTicks) {
  watchList = std::make_unique<tRList>();
  delayTicks = DelayTicksFor(ParseStartDelay(ini.ReadString(kOptionsSection, "StartDelay", "")));
  for (const std::string& section : ini.ReadSections()) {
    // Only a to z fold: the options section is recognised the same way in
    // every locale.
    if (platform::AsciiUpper(section) == kOptionsSection) continue;
    auto item = std::make_unique<tRItem>();
    item->CommandLine = ini.ReadString(section, "exe", "");
    item->MFormValue = ini.ReadString(section, "MForm", "");
    item->Program = ParseProgram(item->CommandLine, rules);
    watchList->Add(std::move(item));
  }
}

void ReleaseWatchList(std::unique_ptr<tRList>& watchList) { watchList.reset(); }

}  // namespace supervision
