// The metrics for the exporters' textfile collectors, in the Prometheus text
// exposition format (version 0.0.4).
#pragma once

#include <string>

#include "service_facts.h"
#include "watch_list.h"

namespace supervision {

// vessik_up, vessik_configuration_trusted and vessik_console_user_present,
// then per entry (label section="<entry name>") whether it runs, its
// launches, the time of its last launch (entries launched at least once),
// its missed checks and whether it is failing. Equal views give equal texts.
std::string MetricsText(const ServiceFacts& service, const tRList& entries);

// `value` as a label value between double quotes: backslash, double quote
// and line feed escaped as the format requires.
std::string LabelValue(const std::string& value);

}  // namespace supervision
