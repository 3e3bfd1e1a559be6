// The command-line rules of the path style an OS's bindings use.
#pragma once

#include <memory>

#include "command_line_rules.h"
#include "platform/os_bindings.h"

namespace supervision {

// Windows rules read in `os.ansiCodePage`, which they keep by reference, so
// `os` must outlive them.
std::unique_ptr<CommandLineRules> RulesOf(const platform::OsBindings& os);

}  // namespace supervision
