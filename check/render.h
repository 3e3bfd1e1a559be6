// The report for a person (a plain table, coloured on request) and for
// monitoring tools (one JSON object). Both show the same facts.
#pragma once

#include <string>

#include "report.h"

namespace check {

// `colour`: mark states and warnings with ANSI colours; the caller decides
// (standard output is a terminal, NO_COLOR unset).
std::string RenderText(const Report& report, bool colour);

// One JSON object, UTF-8, ending with a line feed. Bytes of text that are not
// UTF-8 (a Windows code page) are written as the Latin-1 characters of the
// same numbers.
std::string RenderJson(const Report& report);

// The first line of the text: OK, WARNING, CRITICAL or UNKNOWN (as the
// status says), a dash, and what matters most, on one line.
std::string SummaryLine(const Report& report);

// Shared by both renderings.
const char* FileStateWord(Report::File file);
std::uint32_t FirstCheckSeconds(const Report& report);

}  // namespace check
