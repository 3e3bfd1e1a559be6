#include "watch_list.h"

#include <algorithm>

#include "start_delay.h"

namespace supervision {
namespace {

const char kOptionsSection[] = "OPTIONS";

// Only a to z change: the options section is recognised the same way in
// every locale.
std::string AsciiUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  return text;
}

}  // namespace

void LoadWatchList(platform::ProfileReader& ini, std::unique_ptr<tRList>& watchList,
                   std::uint16_t& delayTicks) {
  watchList = std::make_unique<tRList>();
  delayTicks = DelayTicksFor(ParseStartDelay(ini.ReadString(kOptionsSection, "StartDelay", "")));
  for (const std::string& section : ini.ReadSections()) {
    if (AsciiUpper(section) == kOptionsSection) continue;
    auto item = std::make_unique<tRItem>();
    item->CommandLine = ini.ReadString(section, "exe", "");
    item->MFormValue = ini.ReadString(section, "MForm", "");
    watchList->Add(std::move(item));
  }
}

void ReleaseWatchList(std::unique_ptr<tRList>& watchList) { watchList.reset(); }

}  // namespace supervision
