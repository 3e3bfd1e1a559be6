/*
 * Presents a ServiceView that has already been read in three forms: label and value rows, a JSON
 * object and warnings. Each form is built from the view alone, apart from the number of configured
 * programs that the warnings need. The functions share no state and change nothing in the view.
 * Unreadable is tested before stopped in both the rows and the warnings, because an unreadable
 * view also has `running` false.
 */
#include "service_view_report.h"

#include "check_texts.h"
#include "supervision/json_text.h"

namespace check {
namespace {

std::string Number(std::int64_t n) { return std::to_string(n); }

}  // namespace

// The pointer leads into view.entries, so it holds only while the view lives and its list is
// unchanged. With duplicate names the first entry wins.
const EntryView* FindEntryView(const ServiceView& view, const std::string& name) {
  for (const EntryView& e : view.entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> ServiceRows(const ServiceView& view) {
  const std::string label = LabelText(Label::Service);
  if (!view.readable) return {{label, ServiceStatusUnreadable(view.path)}};
  if (!view.running) return {{label, ServiceStopped(view.path)}};
  return {{label, ServiceRunning(view.pid, view.startedAt)}};
}

std::vector<std::pair<std::string, std::string>> EntryViewRows(const EntryView& e) {
  std::vector<std::pair<std::string, std::string>> rows{{LabelText(Label::ServiceSees), ServiceSees(e)},
                                                        {LabelText(Label::Launches), Launches(e.launches, e.failing)},
                                                        {LabelText(Label::LastLaunch), LastLaunch(e)}};
  // 0 means not missing; without the test the row would show a date in 1970.
  if (e.missingSince != 0) rows.emplace_back(LabelText(Label::MissingSince), UtcText(e.missingSince));
  return rows;
}

// A heartbeat of 0 is written as null so that a reader cannot take it for a time; startedAt,
// missingSince and the launch's `at` keep their 0.
std::string ServiceViewJson(const ServiceView& view) {
  std::string out = "{\"statusFile\":" + supervision::JsonQuoted(view.path) +
                    ",\"readable\":" + (view.readable ? "true" : "false") +
                    ",\"running\":" + (view.running ? "true" : "false") + ",\"pid\":" + Number(view.pid) +
                    ",\"startedAt\":" + Number(view.startedAt) + ",\"lastCheck\":" +
                    (view.lastCheck == 0 ? std::string("null") : Number(view.lastCheck)) + ",\"entries\":[";
  for (std::size_t i = 0; i < view.entries.size(); ++i) {
    const EntryView& e = view.entries[i];
    // The comma goes before every entry but the first, so an empty list gives "entries":[]. The
    // std::string is needed because two character pointers cannot be joined with +.
    out += std::string(i == 0 ? "" : ",") + "{\"name\":" + supervision::JsonQuoted(e.name) +
           ",\"state\":" + supervision::JsonQuoted(e.state) + ",\"runningBy\":" +
           supervision::JsonQuoted(e.runningBy) + ",\"pid\":" + Number(e.pid) +
           ",\"missedChecks\":" + Number(e.missedChecks) + ",\"missingSince\":" + Number(e.missingSince) +
           ",\"launches\":" + Number(e.launches) + ",\"lastLaunch\":{\"result\":" +
           supervision::JsonQuoted(e.lastResult) + ",\"at\":" + Number(e.lastAt) +
           ",\"osErrorText\":" + supervision::JsonQuoted(e.lastErrorText) + "},\"failing\":" +
           (e.failing ? "true" : "false") + "}";
  }
  return out + "]}";
}

std::vector<Warning> ServiceViewWarnings(const ServiceView& view, std::size_t programs) {
  std::vector<Warning> warnings;
  // Returning here keeps the default `running` of an unreadable view from adding a second warning
  // that the service is stopped.
  if (!view.readable) {
    warnings.push_back({"", StatusFileUnreadable(view.path)});
    return warnings;
  }
  // The empty name marks a warning about the service as a whole. With no programs configured, a
  // stopped service gives no warning.
  if (!view.running && programs > 0) warnings.push_back({"", ServiceNotRunning(programs)});
  for (const EntryView& e : view.entries) {
    if (e.failing) warnings.push_back({e.name, KeepsFailing(e.name, e.launches)});
  }
  return warnings;
}

}  // namespace check
