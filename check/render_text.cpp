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
  return "nobody counts: " + c.whyNobody;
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
  }
  Row(out, "start delay", DelayText(r));
  Row(out, "console", paint(ConsoleText(r.console), r.console.counts ? Paint::None : Paint::Warn));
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

void EntryRows(std::ostringstream& out, const EntryReport& e, const Painter& paint) {
  out << '\n' << paint("[" + e.name + "]", Paint::Head) << '\n';
  Row(out, "exe", e.hasExe ? e.commandLine : "(no \"exe\")");
  if (e.written != e.commandLine) Row(out, "written", e.written);
  Row(out, "program", e.token);
  if (!e.programFile.empty()) {
    Row(out, "file", e.programFile + (e.fileExists ? "" : paint(" (does not exist)", Paint::Bad)));
  }
  Row(out, "recognised", Recognised(e));
  Row(out, "starts in", e.workingDirectory.value_or("the service's own folder"));
  RunningRows(out, e, paint);
}

}  // namespace

std::string RenderText(const Report& report, bool colour) {
  const Painter paint(colour);
  std::ostringstream out;
  Head(out, report, paint);
  for (const EntryReport& entry : report.entries) {
    EntryRows(out, entry, paint);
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

}  // namespace check
