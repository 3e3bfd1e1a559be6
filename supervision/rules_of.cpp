/*
 * Chooses rules by command-line style: Windows needs a non-null ansiCodePage, and any other style
 * gets the POSIX rules.
 */
#include "rules_of.h"

namespace supervision {

std::unique_ptr<CommandLineRules> RulesOf(const platform::OsBindings& os) {
  if (os.commandLineStyle == platform::CommandLineStyle::Windows) {
    return std::make_unique<WindowsCommandLineRules>(*os.ansiCodePage);
  }
  return std::make_unique<PosixCommandLineRules>();
}

}  // namespace supervision
