/*
 * Writes a report as one JSON object by joining text piece by piece. RenderJson fixes the order of
 * the fields and calls helpers for the nested parts; free text goes through JsonQuoted, while
 * fixed words carry their quotes in the literals around them or are quoted the same way. Top-level
 * fields that do not apply are null rather than left out, so a reader finds the same keys for a
 * candidate and for an installed configuration. The report is taken raw, not through
 * PrintableReport.
 */
#include <sstream>

#include "render.h"
#include "service_view_report.h"
#include "supervision/json_text.h"

namespace check {
namespace {

using supervision::JsonQuoted;

// An absent value gives null and an empty one gives "", so a reader can tell the two apart.
std::string Optional(const std::optional<std::string>& text) { return text ? JsonQuoted(*text) : "null"; }

std::string ConsoleJson(const platform::ConsoleDescription& c) {
  return "{\"counts\":" + std::string(c.counts ? "true" : "false") + ",\"user\":" + JsonQuoted(c.user) +
         ",\"session\":" + JsonQuoted(c.session) + ",\"type\":" + JsonQuoted(c.sessionType) +
         ",\"class\":" + JsonQuoted(c.sessionClass) + ",\"whyNobody\":" + JsonQuoted(c.whyNobody) + "}";
}

const char* WindowTestWord(platform::WindowTest test) {
  switch (test) {
    case platform::WindowTest::HungAppWindow: return "hung-app-window";
    case platform::WindowTest::NetWmPing: return "net-wm-ping";
    case platform::WindowTest::None: break;
  }
  return "none";
}

const char* WhyNoWindowTestWord(platform::WhyNoWindowTest why) {
  switch (why) {
    case platform::WhyNoWindowTest::NoAgent: return "no-agent";
    case platform::WhyNoWindowTest::NoX11Library: return "no-x11-library";
    case platform::WhyNoWindowTest::Wayland: return "wayland";
    case platform::WhyNoWindowTest::NoGraphicalSession: return "no-graphical-session";
    case platform::WhyNoWindowTest::NobodyAtConsole: return "nobody-at-console";
    case platform::WhyNoWindowTest::None: break;
  }
  return "";
}

// How a program that stops responding is found here; null for a candidate.
std::string HangTestingJson(const std::optional<platform::WindowTesting>& t) {
  if (!t) return "null";
  // The reason is filled in only when there is no window test: None with Wayland and a watchdog
  // gives {"windows":"none","whyNoWindows":"wayland","watchdog":true}, while NetWmPing gives null
  // as the reason.
  return std::string("{\"windows\":\"") + WindowTestWord(t->test) + "\",\"whyNoWindows\":" +
         (t->test == platform::WindowTest::None ? JsonQuoted(WhyNoWindowTestWord(t->why)) : std::string("null")) +
         ",\"watchdog\":" + (t->watchdog ? "true" : "false") + "}";
}

// Processes held by another entry's launch are listed too, so the list can have items while
// "running" is false; a non-empty heldBy marks them.
std::string ProcessesJson(const EntryReport& e) {
  std::string out = "[";
  for (const SeenProcess& p : e.processes) {
    // Longer than the opening bracket means an object is already there; no processes give [].
    if (out.size() > 1) out += ',';
    out += "{\"pid\":" + std::to_string(p.pid) + ",\"name\":" + JsonQuoted(p.name) +
           ",\"user\":" + JsonQuoted(p.owner.user) + ",\"session\":" + JsonQuoted(p.owner.session) +
           ",\"heldBy\":" + JsonQuoted(p.heldBy) + "}";
  }
  return out + "]";
}

// A candidate's entries have no running state: no process was looked at.
std::string RunningJson(const EntryReport& e, bool candidate) {
  if (candidate) return "null";
  return e.Running() ? "true" : "false";
}

std::string EntryJson(const EntryReport& e, bool candidate) {
  std::ostringstream out;
  // "file" is null when the entry is known by file name alone. "runningFrom" tells what "running"
  // rests on: with the status file, Running() ignores both startedRuns and the processes.
  out << "{\"name\":" << JsonQuoted(e.name) << ",\"hasExe\":" << (e.hasExe ? "true" : "false")
      << ",\"commandLine\":" << JsonQuoted(e.commandLine) << ",\"written\":" << JsonQuoted(e.written)
      << ",\"program\":" << JsonQuoted(e.token) << ",\"byFileName\":" << (e.byFileName ? "true" : "false")
      << ",\"matchName\":" << JsonQuoted(e.matchName)
      << ",\"file\":" << (e.programFile.empty() ? "null" : JsonQuoted(e.programFile))
      << ",\"fileExists\":" << (e.fileExists ? "true" : "false")
      << ",\"workingDirectory\":" << Optional(e.workingDirectory)
      << ",\"applicationName\":" << JsonQuoted(e.applicationName)
      << ",\"running\":" << RunningJson(e, candidate)
      << ",\"runningFrom\":" << (candidate ? "null" : e.fromStatusFile ? "\"statusFile\"" : "\"processes\"")
      << ",\"startedRuns\":" << (e.startedRuns ? "true" : "false")
      << ",\"hangSeconds\":{\"written\":" << Optional(e.hangSecondsText) << ",\"seconds\":" << e.hangSeconds << "}"
      << ",\"processes\":" << ProcessesJson(e) << "}";
  return out.str();
}

}  // namespace

std::string RenderJson(const Report& r) {
  std::ostringstream out;
  // A candidate that was read is "read", not "trusted", since its folder and owner are not judged.
  // The first check comes on the tick after the delay: 3 delay ticks of 10 seconds give
  // firstCheckSeconds 40.
  out << "{\"candidate\":" << (r.candidate ? "true" : "false")
      << ",\"seesEveryProcess\":" << (r.limitedView ? "false" : "true")
      << ",\"configuration\":{\"path\":" << JsonQuoted(r.configurationPath)
      << ",\"state\":" << JsonQuoted(r.candidate && r.file == Report::File::Read ? "read" : FileStateWord(r.file)) << ",\"problem\":" << JsonQuoted(r.problem) << "}"
      << ",\"startDelay\":{\"written\":" << Optional(r.startDelayText) << ",\"seconds\":" << r.startDelay
      << ",\"ticks\":" << r.delayTicks << ",\"tickSeconds\":" << r.tickSeconds
      << ",\"firstCheckSeconds\":" << FirstCheckSeconds(r) << "}"
      << ",\"console\":" << (r.candidate ? std::string("null") : ConsoleJson(r.console))
      << ",\"hangTesting\":" << HangTestingJson(r.windowTesting) << ",\"entries\":[";
  for (std::size_t i = 0; i < r.entries.size(); ++i) out << (i ? "," : "") << EntryJson(r.entries[i], r.candidate);
  out << "],\"warnings\":[";
  for (std::size_t i = 0; i < r.warnings.size(); ++i) {
    out << (i ? "," : "") << "{\"entry\":" << JsonQuoted(r.warnings[i].entry)
        << ",\"text\":" << JsonQuoted(r.warnings[i].text) << "}";
  }
  out << "],\"service\":" << (r.service ? ServiceViewJson(*r.service) : std::string("null"));
  // A heartbeat later than the report's own time gives 0, while no heartbeat gives null.
  const auto since = r.SecondsSinceLastCheck();
  out << ",\"secondsSinceLastCheck\":" << (since ? std::to_string(*since) : std::string("null"));
  // Built from the raw report, so a tab in a quoted path is a blank here, while RenderText, which
  // escapes first, shows \t.
  out << ",\"summary\":" << JsonQuoted(SummaryLine(r));
  out << ",\"status\":" << static_cast<int>(r.Status()) << "}\n";
  return out.str();
}

}  // namespace check
