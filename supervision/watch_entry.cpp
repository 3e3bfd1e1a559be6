#include "watch_entry.h"

#include <utility>

#include "hang_seconds.h"

namespace supervision {

// Program is declared after CommandLine, so it is parsed from the kept text.
tRItem::tRItem(EntrySettings settings, const CommandLineRules& rules)
    : CommandLine(std::move(settings.commandLine)),
      MFormValue(std::move(settings.mForm)),
      Name(std::move(settings.name)),
      Section(std::move(settings.section)),
      HangSecondsValue(std::move(settings.hangSeconds)),
      HangSeconds(ParseHangSeconds(HangSecondsValue)),
      Program(ParseProgram(CommandLine, rules)) {}

}  // namespace supervision
