#include "render.h"

#include <sstream>

#include "service_view_report.h"

namespace check {
namespace {

enum class Paint { None, Good, Bad, Warn, Head };

class Painter {
 public:
  explicit Painter(bool colour) : colour_(colour) {}
  std::string operator()(const std::string& text, Paint paint) const {
    if (!colour_ || paint == Paint::None) return text;
    static const char* const codes[] = {"", "32", "31", "33", "1"};
    return "\x1b[" + std::string(codes[static_cast<int>(paint)]) + "m" + text + "\x1b[0m";
  }

 private:
  bool colour_;
};

constexpr int kLabelWidth = 14;

void Row(std::ostringstream& out, const std::string& label, const std::string& value) {
  out << "  " << label << std::string(label.size() < kLabelWidth ? kLabelWidth - label.size() : 1, ' ')
      << value << '\n';
}

std::string DelayText(const Report& r) {
  const std::string read = r.startDelayText ? "StartDelay=" + *r.startDelayText + ", read as "
                                            : std::string("StartDelay not set: ");
  return read + std::to_string(r.startDelay) + " s: " + std::to_string(r.delayTicks) +
         " ticks of " + std::to_string(r.tickSeconds) + " s, the first check " +
         std::to_string(FirstCheckSeconds(r)) + " s after the service starts";
}

std::string ConsoleText(const platform::ConsoleDescription& c) {
  std::string details;
  if (!c.session.empty()) details += "session " + c.session;
  if (!c.sessionType.empty()) details += ", type " + c.sessionType;
  if (!c.sessionClass.empty()) details += ", class " + c.sessionClass;
  if (c.counts) return c.user + (details.empty() ? "" : " (" + details + ")");
  if (c.unreadable) return "could not be asked: " + c.whyNobody;
  return "nobody counts: " + c.whyNobody;
}

// The folder relative entries start from and are found from, as the service
// has it.
std::string ServiceFolderText(const Report& r) {
  return r.serviceFolder.empty() ? "the service's current folder"
                                 : "the service's current folder (" + r.serviceFolder + ")";
}

void Head(std::ostringstream& out, const Report& r, const Painter& paint) {
  out << paint("Configuration", Paint::Head) << ' ' << r.configurationPath << '\n';
  switch (r.file) {
    case Report::File::Read: Row(out, "file", paint("read and trusted", Paint::Good)); break;
    case Report::File::Missing:
      Row(out, "file", paint("does not exist: the service keeps nothing running", Paint::Bad));
      break;
    case Report::File::Untrusted:
      Row(out, "file", paint("untrusted: the service reads it as empty", Paint::Bad));
      Row(out, "why", r.problem);
      break;
    case Report::File::Unreadable:
      Row(out, "file", paint("unreadable: the service reads it as empty", Paint::Bad));
      Row(out, "why", r.problem);
      break;
  }
  Row(out, "start delay", DelayText(r));
  if (!r.serviceFolder.empty()) {
    Row(out, "relative", "programs without a full path are found as the service finds them, from " +
                             ServiceFolderText(r));
  }
  Row(out, "console", paint(ConsoleText(r.console), r.console.counts ? Paint::None : Paint::Warn));
  if (r.processesUnreadable) Row(out, "processes", paint("the process table could not be read", Paint::Bad));
  if (r.service) {
    for (const auto& [label, value] : ServiceRows(*r.service)) Row(out, label, value);
  }
}

std::string Recognised(const EntryReport& e) {
  std::string how;
  if (e.byFileName) how = "any process named " + e.matchName;
  if (!e.programFile.empty()) how += (how.empty() ? "" : ", or ") + std::string("a process running ") + e.programFile;
  if (how.empty()) return "no program: never";
  return how + "; or while what the service started for it runs";
}

std::string ProcessText(const SeenProcess& p) {
  const std::string user = p.owner.user.empty() ? "?" : p.owner.user;
  const std::string session = p.owner.session.empty() ? "-" : p.owner.session;
  return "pid " + std::to_string(p.pid) + ", user " + user + ", session " + session + ", " + p.name;
}

// A process another entry's launch holds is shown, but counts only for that
// entry.
void RunningRows(std::ostringstream& out, const EntryReport& e, const Painter& paint) {
  if (!e.Running()) Row(out, "running", paint("no", Paint::Bad));
  if (e.startedRuns) Row(out, "running", paint("yes: what the service started for it still runs", Paint::Good));
  for (const SeenProcess& p : e.processes) {
    if (p.Counts()) {
      Row(out, "running", paint("yes", Paint::Good) + ": " + ProcessText(p));
    } else {
      Row(out, "not counted", ProcessText(p) + ": started by the service for [" + p.heldBy + "]");
    }
  }
}

void EntryRows(std::ostringstream& out, const Report& r, const EntryReport& e, const Painter& paint) {
  out << '\n' << paint("[" + e.name + "]", Paint::Head) << '\n';
  Row(out, "exe", e.hasExe ? e.commandLine : "(no \"exe\")");
  if (e.written != e.commandLine) Row(out, "written", e.written);
  Row(out, "program", e.token);
  if (!e.programFile.empty()) {
    Row(out, "file", e.programFile + (e.fileExists ? "" : paint(" (does not exist)", Paint::Bad)));
  }
  Row(out, "recognised", Recognised(e));
  Row(out, "starts in", e.workingDirectory.value_or(ServiceFolderText(r)));
  RunningRows(out, e, paint);
}

}  // namespace

std::string RenderText(const Report& report, bool colour) {
  const Painter paint(colour);
  std::ostringstream out;
  out << SummaryLine(report) << "\n\n";
  Head(out, report, paint);
  for (const EntryReport& entry : report.entries) {
    EntryRows(out, report, entry, paint);
    const EntryView* seen = report.service ? FindEntryView(*report.service, entry.name) : nullptr;
    if (seen == nullptr) continue;
    for (const auto& [label, value] : EntryViewRows(*seen)) Row(out, label, value);
  }
  if (!report.warnings.empty()) {
    out << '\n' << paint("Warnings", Paint::Warn) << '\n';
    for (const Warning& w : report.warnings) out << "  " << paint("!", Paint::Warn) << ' ' << w.text << '\n';
  }
  return out.str();
}

namespace {

// One line whatever a path or a text holds.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

std::string Counted(std::size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string FileTrouble(const Report& r) {
  switch (r.file) {
    case Report::File::Missing: return r.configurationPath + " does not exist: the service keeps nothing running";
    case Report::File::Untrusted: return r.configurationPath + " is untrusted: the service reads it as empty";
    case Report::File::Unreadable: return r.configurationPath + " cannot be read: the service reads it as empty";
    case Report::File::Read: break;
  }
  return r.configurationPath;
}

}  // namespace

std::string SummaryLine(const Report& r) {
  std::size_t running = 0;
  for (const EntryReport& e : r.entries) {
    if (e.Running()) ++running;
  }
  switch (r.Status()) {
    case kUntrustedOrUnreadable: return OneLine("CRITICAL - " + FileTrouble(r));
    case kCheckNotMade:
      return OneLine("UNKNOWN - " + std::string(r.processesUnreadable ? "the process table could not be read"
                                                                     : "the console could not be asked: " +
                                                                           r.console.whyNobody));
    case kWarnings: {
      const std::string more = r.warnings.size() > 1 ? " (and " + Counted(r.warnings.size() - 1, "more warning") + ")" : "";
      return OneLine("WARNING - " + r.warnings.front().text + more);
    }
    case kNothingToReport: break;
  }
  return OneLine("OK - " + Counted(r.entries.size(), "program") + ", " + std::to_string(running) +
                 " running; console: " + ConsoleText(r.console));
}

}  // namespace check
