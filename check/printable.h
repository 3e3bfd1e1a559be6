// The report as a terminal may show it: every control character of a text
// that came from outside (a path, a command line, a section name, the status
// file) is written as an escape, so a path cannot move the cursor, recolour,
// clear or overwrite what the check prints, nor split a row in two.
#pragma once

#include <string>
#include <string_view>

#include "report.h"

namespace check {

// C0 controls and DEL as \xNN (\t, \n and \r as themselves escaped), and the
// C1 controls of UTF-8 (U+0080 to U+009F) as \u00NN; the rest as it stands.
std::string Printable(std::string_view text);

// `report` with Printable applied to each of its texts.
Report PrintableReport(Report report);

}  // namespace check
