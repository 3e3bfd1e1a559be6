// The warnings of the check: what in a configuration the service reads will
// misbehave. Each names its entry; the texts of programs users can change
// are the service's own. The rules are here, their words in check_texts.h.
#pragma once

#include <vector>

#include "checked_entry.h"
#include "platform/program_files.h"
#include "report.h"
#include "supervision/command_line_rules.h"

namespace check {

// In entry order, per entry: no program named; enclosing quotes the reader
// dropped although the value still holds that quote; a program file that
// does not exist; an unquoted path with blanks; a program users can change;
// an entry naming the same program as an earlier one. Then, for a file that
// was read but lists no programs, one warning about the whole file. A file
// that is missing, untrusted or unreadable gets none: it is reported as
// such. Each warning names its entry and ends with a fix that is safe to
// apply.
// `entries` stand in the order of report.entries.
std::vector<Warning> FindWarnings(const std::vector<CheckedEntry>& entries, const Report& report,
                                  platform::ProgramFiles& files,
                                  const supervision::CommandLineRules& rules);

}  // namespace check
