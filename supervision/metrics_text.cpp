#include "metrics_text.h"

#include <functional>

namespace supervision {
namespace {

void Header(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

void Gauge(std::string& out, const char* name, const char* help, bool value) {
  Header(out, name, "gauge", help);
  out += std::string(name) + (value ? " 1\n" : " 0\n");
}

// One family with a sample per entry; `value` returns false to leave an
// entry out.
void PerEntry(std::string& out, const tRList& entries, const char* name, const char* type,
              const char* help, const std::function<bool(const EntryStatus&, std::int64_t&)>& value) {
  Header(out, name, type, help);
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    std::int64_t sample = 0;
    if (!value(entries.Items(i).Status, sample)) continue;
    out += std::string(name) + "{section=" + LabelValue(entries.Items(i).Name) + "} " +
           std::to_string(sample) + '\n';
  }
}

}  // namespace

std::string LabelValue(const std::string& value) {
  std::string out = "\"";
  for (const char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string MetricsText(const ServiceFacts& service, const tRList& entries) {
  std::string out;
  Gauge(out, "vessik_up", "Whether the Vessik service is running.", service.running);
  Gauge(out, "vessik_configuration_trusted", "Whether the service trusted its configuration file.",
        service.configurationTrusted);
  Gauge(out, "vessik_console_user_present", "Whether a user was at the console when last asked.",
        service.consoleUserKnown && service.consoleUserPresent);
  PerEntry(out, entries, "vessik_program_running", "gauge", "Whether the last check found the program running.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.State() == EntryState::Running; return true; });
  PerEntry(out, entries, "vessik_program_launches_total", "counter",
           "Launches of the program since the service started, created or not.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.Launches(); return true; });
  PerEntry(out, entries, "vessik_program_last_launch_timestamp_seconds", "gauge",
           "When the program was last launched, in seconds since 1970.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.LastLaunchedAt(); return v != 0; });
  PerEntry(out, entries, "vessik_program_missing_checks", "gauge",
           "Checks in a row that did not find the program.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.MissedChecks(); return true; });
  PerEntry(out, entries, "vessik_program_failing", "gauge",
           "Whether the last three launches each ended within a minute of starting.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.Failing(); return true; });
  return out;
}

}  // namespace supervision
