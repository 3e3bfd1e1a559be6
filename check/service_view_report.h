// The service's view in the check's report: its rows for a person, its JSON
// for monitoring tools and the warnings it gives (their words are in
// check_texts.h).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report.h"
#include "service_view.h"

namespace check {

// The entry named `name` in the view, or nullptr.
const EntryView* FindEntryView(const ServiceView& view, const std::string& name);

// Label and value rows: the service's line of the head.
std::vector<std::pair<std::string, std::string>> ServiceRows(const ServiceView& view);
// Label and value rows for one entry as the service sees it.
std::vector<std::pair<std::string, std::string>> EntryViewRows(const EntryView& entry);

// One JSON object.
std::string ServiceViewJson(const ServiceView& view);

// A view that cannot be read; a service that is not running while the
// configuration lists `programs`; each failing entry.
std::vector<Warning> ServiceViewWarnings(const ServiceView& view, std::size_t programs);

}  // namespace check
