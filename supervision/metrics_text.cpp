/*
 * Renders the service's facts and its entries' statuses as Prometheus text. MetricsText writes the
 * service families first and then one family per measure, with PerEntry looping over the entries
 * and a small lambda picking the value or leaving the entry out. Names and the version pass
 * through LabelValue, which keeps quotes, line breaks and stray bytes from breaking a sample line.
 * BeginsAsMetricsText works the other way, judging a text by its opening.
 */
#include "metrics_text.h"

#include <functional>

#include "utf8.h"

namespace supervision {
namespace {

void Header(std::string& out, const char* name, const char* type, const char* help) {
  // `help` is written unescaped, so it must not contain a line break or a backslash.
  out += std::string("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

void Gauge(std::string& out, const char* name, const char* help, std::int64_t value) {
  Header(out, name, "gauge", help);
  out += std::string(name) + ' ' + std::to_string(value) + '\n';
}

// A time that is 0 (not known yet) leaves the family out, so no alert reads
// 1970 as a stale heartbeat.
void TimeGauge(std::string& out, const char* name, const char* help, std::int64_t seconds) {
  if (seconds != 0) Gauge(out, name, help, seconds);
}

// One family with a sample per entry; `value` returns false to leave an
// entry out.
void PerEntry(std::string& out, const tRList& entries, const platform::AnsiCodePage* codePage, const char* name,
              const char* type, const char* help,
              const std::function<bool(const EntryStatus&, std::int64_t&)>& value) {
  // Written once, ahead of the loop, because the format wants a family's samples together under
  // one header. It appears even when no entry gives a sample.
  Header(out, name, type, help);
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    std::int64_t sample = 0;
    // A sample left out means "not known", which a 0 could not say: 0 is a real exit code, for
    // instance.
    if (!value(entries.Items(i).Status, sample)) continue;
    const std::string& entryName = entries.Items(i).Name;
    // Conversion comes before escaping, so LabelValue sees UTF-8. Without a code page the name
    // goes in as it is, and bytes that are not UTF-8 come out as \xNN text.
    out += std::string(name) + "{section=" + LabelValue(codePage ? codePage->ToUtf8(entryName) : entryName) +
           "} " + std::to_string(sample) + '\n';
  }
}

// How the last ended launch of the entry ended, when it ended as `how`.
bool LastEndAs(const EntryStatus& s, platform::LaunchEnd::How how, std::int64_t& v) {
  // An end has a single `how`, so an entry shows an exit code or a signal, not both. After an exit
  // with code 3, a launch ended by signal 9 removes the code sample and adds a signal sample of 9.
  if (!s.LastEnd() || s.LastEnd()->how != how) return false;
  v = s.LastEnd()->code;
  return true;
}

void ServiceFamilies(std::string& out, const ServiceFacts& service) {
  Gauge(out, "vessik_up", "Whether the Vessik service is running.", service.running);
  Header(out, "vessik_build_info", "gauge", "The version of the running Vessik service, always 1.");
  // The version travels in the label and the value is a constant 1, so this line is written by
  // hand instead of through Gauge.
  out += "vessik_build_info{version=" + LabelValue(service.version) + "} 1\n";
  TimeGauge(out, "vessik_start_time_seconds", "When the service started, in seconds since 1970.",
            service.startedAt);
  TimeGauge(out, "vessik_last_check_timestamp_seconds",
            "When the service last ended a check (or a step of its start delay), in seconds since 1970; "
            "rewritten at least once a minute while the service runs.",
            service.lastCheckAt);
  Gauge(out, "vessik_configuration_trusted", "Whether the service trusted its configuration file.",
        service.configurationTrusted);
  // Reads 0 both when nobody is there and when it is not known.
  Gauge(out, "vessik_console_user_present", "Whether a user was at the console when last asked.",
        service.consoleUserKnown && service.consoleUserPresent);
}

}  // namespace

// Escapes a label value and adds its quotes: a"b becomes "a\"b". Control characters other than the
// line feed pass unchanged.
std::string LabelValue(const std::string& value) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const std::size_t length = WellFormedUtf8Length(value, i); length > 0) {
      out.append(value, i, length);
      // Steps to the sequence's last byte; the loop's ++i then moves past it.
      i += length - 1;
    } else {
      // The text \xNN: its backslash escaped, as the format reads it.
      out += "\\\\x";
      // High half first: byte 0xE9 gives "e9".
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out + '"';
}

std::string MetricsText(const ServiceFacts& service, const tRList& entries, const platform::AnsiCodePage* codePage) {
  std::string out;
  // Comes first, so the text opens with the HELP line of vessik_up; BeginsAsMetricsText depends on
  // how a text opens.
  ServiceFamilies(out, service);
  const auto perEntry = [&](const char* name, const char* type, const char* help, const auto& value) {
    PerEntry(out, entries, codePage, name, type, help, value);
  };
  // LaunchCreated sets Running as well, so this reads 1 right after a launch, before a check has
  // seen the program.
  perEntry("vessik_program_running", "gauge", "Whether the last check found the program running.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.State() == EntryState::Running; return true; });
  perEntry("vessik_program_launches_total", "counter",
           "Launches of the program since the service started, created or not.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.Launches(); return true; });
  perEntry("vessik_program_restarts_total", "counter",
           "Launches of the program after its first since the service started: each started it again after "
           "it had ended or failed to start, so a crash loop keeps it rising.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.Restarts(); return true; });
  // Returning false for 0 leaves out an entry that has not been launched yet, as TimeGauge does
  // for the service's own times.
  perEntry("vessik_program_last_launch_timestamp_seconds", "gauge",
           "When the program was last launched, in seconds since 1970.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.LastLaunchedAt(); return v != 0; });
  // LastEnd outlives the start of the next launch, so the code stays visible while the program
  // runs again.
  perEntry("vessik_program_last_exit_code", "gauge",
           "The exit code of the program's last launch that ended, when it ended by exiting.",
           [](const EntryStatus& s, std::int64_t& v) { return LastEndAs(s, platform::LaunchEnd::How::Exited, v); });
  perEntry("vessik_program_last_exit_signal", "gauge",
           "The signal that ended the program's last launch that ended, when a signal ended it.",
           [](const EntryStatus& s, std::int64_t& v) {
             return LastEndAs(s, platform::LaunchEnd::How::Signalled, v);
           });
  // Back to 0 after a launch attempt that reached the OS, even one that created nothing, until the
  // next missed check.
  perEntry("vessik_program_missing_checks", "gauge", "Checks in a row that did not find the program.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.MissedChecks(); return true; });
  // The help text spells out kFailingLaunches as "three" and must be changed along with it.
  perEntry("vessik_program_failing", "gauge",
           "Whether the last three launches each ended within a minute of starting.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.Failing(); return true; });
  perEntry("vessik_program_hangs_total", "counter",
           "Launches of the program ended since the service started because it stopped responding for its "
           "HangSeconds.",
           [](const EntryStatus& s, std::int64_t& v) { v = s.Hangs(); return true; });
  return out;
}

bool BeginsAsMetricsText(std::string_view head) {
  // An empty head passes too, but one that is cut off inside kMetricsTextStart does not.
  return head.empty() || head.starts_with(kMetricsTextStart);
}

}  // namespace supervision
