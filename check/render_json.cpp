#include <sstream>

#include "render.h"
#include "service_view_report.h"

namespace check {
namespace {

// The length of the UTF-8 sequence at `i`, or 0 when the bytes there are not
// one.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (const std::size_t length = c >= 0x80 ? Utf8Length(text, i) : 0; length > 0) {
      out.append(text, i, length);
      i += length - 1;
    } else {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out + "\"";
}

std::string Optional(const std::optional<std::string>& text) { return text ? Quoted(*text) : "null"; }

std::string ConsoleJson(const platform::ConsoleDescription& c) {
  return "{\"counts\":" + std::string(c.counts ? "true" : "false") + ",\"user\":" + Quoted(c.user) +
         ",\"session\":" + Quoted(c.session) + ",\"type\":" + Quoted(c.sessionType) +
         ",\"class\":" + Quoted(c.sessionClass) + ",\"whyNobody\":" + Quoted(c.whyNobody) + "}";
}

std::string ProcessesJson(const EntryReport& e) {
  std::string out = "[";
  for (const SeenProcess& p : e.processes) {
    if (out.size() > 1) out += ',';
    out += "{\"pid\":" + std::to_string(p.pid) + ",\"name\":" + Quoted(p.name) +
           ",\"user\":" + Quoted(p.owner.user) + ",\"session\":" + Quoted(p.owner.session) +
           ",\"heldBy\":" + Quoted(p.heldBy) + "}";
  }
  return out + "]";
}

std::string EntryJson(const EntryReport& e) {
  std::ostringstream out;
  out << "{\"name\":" << Quoted(e.name) << ",\"hasExe\":" << (e.hasExe ? "true" : "false")
      << ",\"commandLine\":" << Quoted(e.commandLine) << ",\"written\":" << Quoted(e.written)
      << ",\"program\":" << Quoted(e.token) << ",\"byFileName\":" << (e.byFileName ? "true" : "false")
      << ",\"matchName\":" << Quoted(e.matchName)
      << ",\"file\":" << (e.programFile.empty() ? "null" : Quoted(e.programFile))
      << ",\"fileExists\":" << (e.fileExists ? "true" : "false")
      << ",\"workingDirectory\":" << Optional(e.workingDirectory)
      << ",\"applicationName\":" << Quoted(e.applicationName)
      << ",\"running\":" << (e.Running() ? "true" : "false")
      << ",\"startedRuns\":" << (e.startedRuns ? "true" : "false")
      << ",\"processes\":" << ProcessesJson(e) << "}";
  return out.str();
}

}  // namespace

std::string RenderJson(const Report& r) {
  std::ostringstream out;
  out << "{\"configuration\":{\"path\":" << Quoted(r.configurationPath)
      << ",\"state\":" << Quoted(FileStateWord(r.file)) << ",\"problem\":" << Quoted(r.problem) << "}"
      << ",\"startDelay\":{\"written\":" << Optional(r.startDelayText) << ",\"seconds\":" << r.startDelay
      << ",\"ticks\":" << r.delayTicks << ",\"tickSeconds\":" << r.tickSeconds
      << ",\"firstCheckSeconds\":" << FirstCheckSeconds(r) << "}"
      << ",\"console\":" << ConsoleJson(r.console) << ",\"entries\":[";
  for (std::size_t i = 0; i < r.entries.size(); ++i) out << (i ? "," : "") << EntryJson(r.entries[i]);
  out << "],\"warnings\":[";
  for (std::size_t i = 0; i < r.warnings.size(); ++i) {
    out << (i ? "," : "") << "{\"entry\":" << Quoted(r.warnings[i].entry)
        << ",\"text\":" << Quoted(r.warnings[i].text) << "}";
  }
  out << "],\"service\":" << (r.service ? ServiceViewJson(*r.service) : std::string("null"));
  out << ",\"status\":" << static_cast<int>(r.Status()) << "}\n";
  return out.str();
}

}  // namespace check
