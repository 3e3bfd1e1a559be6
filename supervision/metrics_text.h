// The metrics for the exporters' textfile collectors, in the Prometheus text
// exposition format (version 0.0.4).
#pragma once

#include <string>
#include <string_view>

#include "platform/ansi_code_page.h"
#include "service_facts.h"
#include "watch_list.h"

namespace supervision {

// vessik_up, vessik_build_info, vessik_start_time_seconds and the heartbeat
// vessik_last_check_timestamp_seconds (both once known),
// vessik_configuration_trusted and vessik_console_user_present, then per
// entry (label section="<entry name>") whether it runs, its launches and
// restarts, the time of its last launch (entries launched at least once), how
// its last ended launch ended (exit code or signal, once one has ended), its
// missed checks and whether it is failing. Entry names are in `codePage`
// (Windows: the ANSI code page) and converted to UTF-8; null: they are
// UTF-8 already. Equal views give equal texts.
std::string MetricsText(const ServiceFacts& service, const tRList& entries,
                        const platform::AnsiCodePage* codePage = nullptr);

// What every metrics text begins with: how the service knows a file it may
// replace as one it wrote.
inline constexpr std::string_view kMetricsTextStart = "# HELP vessik_";

// True when `head`, the first bytes of a file, is empty or begins as a
// metrics text of this service does.
bool BeginsAsMetricsText(std::string_view head);

// `value` as a label value between double quotes, always valid UTF-8:
// backslash, double quote and line feed escaped as the format requires, and
// each byte that is not part of well-formed UTF-8 written as the text \xNN.
std::string LabelValue(const std::string& value);

}  // namespace supervision
