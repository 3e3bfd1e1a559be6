#include "service_view_report.h"

#include "supervision/json_text.h"

namespace check {
namespace {

std::string Number(std::int64_t n) { return std::to_string(n); }

std::string LastLaunchText(const EntryView& e) {
  if (e.lastResult.empty()) return "none";
  std::string text = UtcText(e.lastAt) + ", ";
  if (e.lastResult == "created") return text + "created";
  if (e.lastResult == "not-created") return text + "not created: " + e.lastErrorText;
  if (e.lastResult == "nobody-at-console") return text + "nobody at the console";
  return text + e.lastResult;
}

std::string StateText(const EntryView& e) {
  if (e.state == "running") {
    return e.runningBy == "launch" ? "running, its own launch" + (e.pid ? " (pid " + Number(e.pid) + ")" : std::string())
                                   : "running, by another process";
  }
  if (e.state == "missing") return "missing on " + Number(e.missedChecks) + " checks in a row";
  if (e.state == "waiting") return "due for a launch, waiting for a console user";
  return "not checked yet";
}

}  // namespace

const EntryView* FindEntryView(const ServiceView& view, const std::string& name) {
  for (const EntryView& e : view.entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> ServiceRows(const ServiceView& view) {
  if (!view.readable) return {{"service", "its status file " + view.path + " cannot be read"}};
  if (!view.running) return {{"service", "not running (status file " + view.path + ")"}};
  return {{"service", "running, pid " + Number(view.pid) + ", since " + UtcText(view.startedAt)}};
}

std::vector<std::pair<std::string, std::string>> EntryViewRows(const EntryView& e) {
  std::vector<std::pair<std::string, std::string>> rows{
      {"service sees", StateText(e)},
      {"launches", Number(e.launches) + (e.failing ? ", failing: the last three each ended within a minute" : "")},
      {"last launch", LastLaunchText(e)}};
  if (e.missingSince != 0) rows.emplace_back("missing since", UtcText(e.missingSince));
  return rows;
}

std::string ServiceViewJson(const ServiceView& view) {
  std::string out = "{\"statusFile\":" + supervision::JsonQuoted(view.path) +
                    ",\"readable\":" + (view.readable ? "true" : "false") +
                    ",\"running\":" + (view.running ? "true" : "false") + ",\"pid\":" + Number(view.pid) +
                    ",\"startedAt\":" + Number(view.startedAt) + ",\"entries\":[";
  for (std::size_t i = 0; i < view.entries.size(); ++i) {
    const EntryView& e = view.entries[i];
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
  if (!view.readable) {
    warnings.push_back({"", "The service's status file " + view.path + " cannot be read."});
    return warnings;
  }
  if (!view.running && programs > 0) {
    warnings.push_back({"", "The service is not running, but its configuration lists " + Number(static_cast<std::int64_t>(programs)) +
                                " program(s) to keep running."});
  }
  for (const EntryView& e : view.entries) {
    if (e.failing) {
      warnings.push_back({e.name, "[" + e.name + "] keeps failing: its last three launches each ended within a "
                                  "minute of starting (" + Number(e.launches) + " launches since the service started)."});
    }
  }
  return warnings;
}

}  // namespace check
