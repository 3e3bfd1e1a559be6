// The status file: the service's own view as one JSON object, the same shape
// on every OS. Readers check "version" before anything else.
#pragma once

#include <string>

#include "service_facts.h"
#include "watch_list.h"

namespace supervision {

// The shape of the status file; raised when a field changes meaning or goes.
constexpr int kStatusVersion = 1;

// UTF-8, ending with a line feed. Of what a quiet check changes it holds
// only the service's heartbeat ("lastCheck"), so equal views with equal
// heartbeats give equal texts.
std::string StatusJson(const ServiceFacts& service, const tRList& entries);

}  // namespace supervision
