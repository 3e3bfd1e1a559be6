#include "status_json.h"

#include "json_text.h"

namespace supervision {
namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

// A time, or null for 0 (never).
std::string Time(std::int64_t seconds) { return seconds == 0 ? "null" : std::to_string(seconds); }

std::string LastLaunchJson(const LastLaunch& last) {
  if (last.result == LaunchResult::None) return "null";
  return std::string("{\"result\":\"") + LaunchResultWord(last.result) + "\",\"at\":" + Time(last.at) +
         ",\"osError\":" + std::to_string(last.osError) + ",\"osErrorText\":" + JsonQuoted(last.osErrorText) +
         "}";
}

std::string EntryJson(const tRItem& entry) {
  const EntryStatus& s = entry.Status;
  return "{\"name\":" + JsonQuoted(entry.Name) + ",\"section\":" + JsonQuoted(entry.Section) +
         ",\"commandLine\":" + JsonQuoted(entry.CommandLine) + ",\"state\":\"" + StateWord(s.State()) +
         "\",\"runningBy\":\"" + RunningByWord(s.By()) + "\",\"pid\":" + std::to_string(s.Pid()) +
         ",\"missedChecks\":" + std::to_string(s.MissedChecks()) + ",\"missingSince\":" +
         Time(s.MissingSince()) + ",\"launches\":" + std::to_string(s.Launches()) +
         ",\"lastLaunchedAt\":" + Time(s.LastLaunchedAt()) + ",\"lastLaunch\":" + LastLaunchJson(s.Last()) +
         ",\"failing\":" + Bool(s.Failing()) + "}";
}

}  // namespace

std::string StatusJson(const ServiceFacts& service, const tRList& entries) {
  std::string out = "{\"version\":" + std::to_string(kStatusVersion) + ",\n\"service\":{\"running\":" +
                    Bool(service.running) + ",\"pid\":" + std::to_string(service.pid) +
                    ",\"startedAt\":" + Time(service.startedAt) + ",\"configuration\":{\"path\":" +
                    JsonQuoted(service.configurationPath) + ",\"trusted\":" +
                    Bool(service.configurationTrusted) + ",\"problem\":" +
                    JsonQuoted(service.configurationProblem) + "},\"consoleUser\":" +
                    (service.consoleUserKnown
                         ? std::string("{\"present\":") + Bool(service.consoleUserPresent) +
                               ",\"name\":" + JsonQuoted(service.consoleUser) + "}"
                         : std::string("null")) +
                    "},\n\"entries\":[";
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += EntryJson(entries.Items(i));
  }
  return out + "]}\n";
}

}  // namespace supervision
