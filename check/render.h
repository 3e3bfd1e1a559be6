// The report for a person (a plain table, coloured on request) and for
// monitoring tools (one JSON object). Both show the same facts.
#pragma once

#include <cstddef>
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

// The first line of the text, as monitoring plugins write it: OK,
// WARNING, CRITICAL or UNKNOWN (as the status says), a dash and the worst
// thing found, at most kSummaryReasonBytes long, without ';' or '|'; then
// " | " and the performance data, unless the check was not made.
std::string SummaryLine(const Report& report);
constexpr std::size_t kSummaryReasonBytes = 80;

// The performance data: 'label'=value[unit];[warn];[crit];[min] for each of
// programs, running, missing and failing (from the status file), and
// last_check (seconds since the service's last check, critical above
// kSilentAfterSeconds) when the status file has a heartbeat. A candidate's:
// programs and warnings.
std::string PerformanceData(const Report& report);

// Shared by both renderings.
const char* FileStateWord(Report::File file);
std::uint32_t FirstCheckSeconds(const Report& report);

}  // namespace check
