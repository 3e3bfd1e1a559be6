// The check as a program: its switches, the report on standard output and
// the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "gather.h"

namespace check {

// Colour is used only on a terminal, and never when NO_COLOR is set
// (`noColor` is its value, null when unset).
bool ColourWanted(bool outputIsTerminal, const char* noColor);

// `args` without the program's name: none for the table, "--json" for JSON,
// "--config FILE" (or "--config=FILE") to judge a candidate file instead of
// the installed one, "--help" (or "-h", "/?") for the usage (status 3, as
// monitoring plugins give it), "--version" (or "-V") for the version
// (status 0). Returns the exit status: that of the report (report.h); 3
// (UNKNOWN) with a message on `err` for an unknown switch, a --config
// without a file, or anything that went wrong while gathering, which never
// ends the program otherwise.
int RunCheck(const std::vector<std::string>& args, const CheckInputs& in, bool colour,
             const std::string& programName, std::ostream& out, std::ostream& err);

}  // namespace check
