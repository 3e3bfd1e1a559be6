/*
 * Writes the document into one string stream from the outside in: StatusJson calls ServiceJson
 * once and EntryJson for each entry, which nests LastLaunchJson and, through it, EndJson. Each of
 * these helpers writes one complete value, and its caller writes the key and separators around it.
 * A launch, launch end or console user that is not known becomes null, so its key is still there
 * for readers.
 */
#include "status_json.h"

#include <sstream>

#include "json_text.h"

namespace supervision {
namespace {

// Built with a stream: GCC 12 for Windows warns falsely (-Wrestrict) about
// chains of literals and strings.
const char* Bool(bool value) { return value ? "true" : "false"; }

// A time, or null for 0 (never).
std::string Time(std::int64_t seconds) { return seconds == 0 ? "null" : std::to_string(seconds); }

// How the launch ended, or null while that is not known.
void EndJson(std::ostringstream& out, const LastLaunch& last) {
  if (!last.ended) {
    out << "null";
    return;
  }
  // The word goes between literal quotes unescaped, so LaunchEndWord must give text without quotes
  // or backslashes. Free text goes through JsonQuoted instead, which brings its own quotes.
  out << "{\"how\":\"" << LaunchEndWord(last.end.how) << "\",\"code\":" << last.end.code
      << ",\"leftBehind\":" << last.end.leftBehind << '}';
}

void LastLaunchJson(std::ostringstream& out, const LastLaunch& last) {
  if (last.result == AttemptResult::None) {
    out << "null";
    return;
  }
  out << "{\"result\":\"" << AttemptResultWord(last.result) << "\",\"at\":" << Time(last.at)
      << ",\"osError\":" << last.osError << ",\"osErrorText\":" << JsonQuoted(last.osErrorText) << ",\"end\":";
  EndJson(out, last);
  out << '}';
}

void EntryJson(std::ostringstream& out, const tRItem& entry) {
  const EntryStatus& s = entry.Status;
  out << "{\"name\":" << JsonQuoted(entry.Name) << ",\"section\":" << JsonQuoted(entry.Section)
      << ",\"commandLine\":" << JsonQuoted(entry.CommandLine) << ",\"state\":\"" << StateWord(s.State())
      << "\",\"runningBy\":\"" << RunningByWord(s.By()) << "\",\"pid\":" << s.Pid()
      << ",\"missedChecks\":" << static_cast<unsigned>(s.MissedChecks())
      << ",\"missingSince\":" << Time(s.MissingSince()) << ",\"launches\":" << s.Launches()
      << ",\"lastLaunchedAt\":" << Time(s.LastLaunchedAt()) << ",\"lastLaunch\":";
  LastLaunchJson(out, s.Last());
  out << ",\"failing\":" << Bool(s.Failing()) << ",\"hangs\":" << s.Hangs() << '}';
}

void ServiceJson(std::ostringstream& out, const ServiceFacts& service) {
  out << "{\"running\":" << Bool(service.running) << ",\"pid\":" << service.pid
      << ",\"version\":" << JsonQuoted(service.version) << ",\"startedAt\":" << Time(service.startedAt)
      << ",\"lastCheck\":" << Time(service.lastCheckAt) << ",\"configuration\":{\"path\":"
      << JsonQuoted(service.configurationPath) << ",\"trusted\":" << Bool(service.configurationTrusted)
      << ",\"problem\":" << JsonQuoted(service.configurationProblem) << "},\"consoleUser\":";
  // Null means nobody has asked yet; once asked, an empty console gives an object whose "present"
  // is false.
  if (service.consoleUserKnown) {
    out << "{\"present\":" << Bool(service.consoleUserPresent) << ",\"name\":" << JsonQuoted(service.consoleUser)
        << '}';
  } else {
    out << "null";
  }
  out << '}';
}

}  // namespace

std::string StatusJson(const ServiceFacts& service, const tRList& entries) {
  std::ostringstream out;
  out << "{\"version\":" << kStatusVersion << ",\n\"service\":";
  ServiceJson(out, service);
  out << ",\n\"entries\":[";
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    // The separator goes before each entry, so none trails the last one: two entries give one
    // comma, and an empty list gives [].
    out << (i == 0 ? "\n" : ",\n");
    EntryJson(out, entries.Items(i));
  }
  out << "]}\n";
  return out.str();
}

}  // namespace supervision
