/*
 * Turns control characters in a report's texts into visible escapes. PrintableReport works on its
 * own copy and hands each part to an Escape overload; the overloads end in Printable, which does
 * the byte work. The caller's report keeps its raw texts.
 */
#include "printable.h"

#include <cstdio>
#include <optional>

namespace check {
namespace {

std::string Hex(const char* format, unsigned value) {
  char text[8] = {};
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void Escape(std::string& text) { text = Printable(text); }

void Escape(std::optional<std::string>& text) {
  // nullopt stays nullopt, so an absent value still differs from an empty one.
  if (text) Escape(*text);
}

void Escape(EntryReport& e) {
  for (std::string* text : {&e.name, &e.commandLine, &e.written, &e.token, &e.matchName, &e.programFile,
                            &e.shortestPrefix, &e.applicationName}) {
    Escape(*text);
  }
  Escape(e.workingDirectory);
  for (SeenProcess& p : e.processes) {
    for (std::string* text : {&p.name, &p.heldBy, &p.owner.user, &p.owner.session}) Escape(*text);
  }
}

void Escape(ServiceView& view) {
  Escape(view.path);
  for (EntryView& entry : view.entries) {
    for (std::string* text : {&entry.name, &entry.state, &entry.runningBy, &entry.lastResult, &entry.lastErrorText}) {
      Escape(*text);
    }
  }
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      shown += Hex("\\x%02X", c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      shown += Hex("\\u%04X", static_cast<unsigned char>(text[++i]));
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

Report PrintableReport(Report report) {
  Escape(report.configurationPath);
  Escape(report.problem);
  Escape(report.startDelayText);
  Escape(report.serviceFolder);
  for (EntryReport& e : report.entries) Escape(e);
  for (std::string* text : {&report.console.user, &report.console.session, &report.console.sessionType,
                            &report.console.sessionClass, &report.console.whyNobody}) {
    Escape(*text);
  }
  for (Warning& w : report.warnings) {
    Escape(w.entry);
    Escape(w.text);
  }
  if (report.service) Escape(*report.service);
  return report;
}

}  // namespace check
