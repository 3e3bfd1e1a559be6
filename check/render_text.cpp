/*
 * Lays out a report as aligned rows under headings, for reading in a terminal. RenderText takes
 * the escaped copy from PrintableReport before any colour is added; the other way round, Painter's
 * own codes would be turned into visible text. It then writes the summary line, the rows for the
 * whole file, each entry followed by the service's view of it, and the warnings last. A candidate
 * gets no rows about the console or running processes.
 */
#include "render.h"

#include <sstream>

#include "check_texts.h"
#include "printable.h"
#include "service_view_report.h"

namespace check {
namespace {

// The order is the index into Painter's codes, so a new value needs its code at the same place.
enum class Paint { None, Good, Bad, Warn, Head };

class Painter {
 public:
  explicit Painter(bool colour) : colour_(colour) {}
  std::string operator()(const std::string& text, Paint paint) const {
    if (!colour_ || paint == Paint::None) return text;
    static const char* const codes[] = {"", "32", "31", "33", "1"};
    // The closing 0 resets every attribute, an outer colour included, so painted text should not
    // be put inside other painted text.
    return "\x1b[" + std::string(codes[static_cast<int>(paint)]) + "m" + text + "\x1b[0m";
  }

 private:
  bool colour_;
};

constexpr int kLabelWidth = 14;

void Row(std::ostringstream& out, const std::string& label, const std::string& value) {
  // A label of 4 bytes gets 10 blanks, and one of 14 or more still gets one. Labels have to come
  // unpainted, because colour codes would count towards the width.
  out << "  " << label << std::string(label.size() < kLabelWidth ? kLabelWidth - label.size() : 1, ' ')
      << value << '\n';
}

void Row(std::ostringstream& out, Label label, const std::string& value) { Row(out, LabelText(label), value); }

void Head(std::ostringstream& out, const Report& r, const Painter& paint) {
  out << paint(r.candidate ? CandidateHeading() : ConfigurationHeading(), Paint::Head) << ' '
      << r.configurationPath << '\n';
  Row(out, Label::File,
      paint(FileState(r.file, r.candidate), r.file == Report::File::Read ? Paint::Good : Paint::Bad));
  if (r.file != Report::File::Read && !r.problem.empty()) Row(out, Label::Why, r.problem);
  if (r.candidate) Row(out, Label::Candidate, CandidateLeavesOut());
  Row(out, Label::StartDelay,
      StartDelay(r.startDelayText, r.startDelay, r.delayTicks, r.tickSeconds, FirstCheckSeconds(r)));
  if (!r.serviceFolder.empty()) Row(out, Label::Relative, RelativePrograms(r.serviceFolder));
  if (r.candidate) return;
  Row(out, Label::Console, paint(AtTheConsole(r.console), r.console.counts ? Paint::None : Paint::Warn));
  if (r.processesUnreadable) Row(out, Label::Processes, paint(ProcessTableUnreadable(), Paint::Bad));
  if (r.limitedView) Row(out, Label::Processes, paint(LimitedView(r.service.has_value()), Paint::Warn));
  if (r.service) {
    for (const auto& [label, value] : ServiceRows(*r.service)) Row(out, label, value);
  }
  // This tests for a heartbeat, not for a non-zero age, so 0 seconds is shown. Red starts at 181
  // seconds; a stopped service's age stays plain, because ServiceSilent is false for it.
  if (const auto since = r.SecondsSinceLastCheck()) {
    Row(out, Label::LastCheck, paint(LastCheck(*since), r.ServiceSilent() ? Paint::Bad : Paint::None));
  }
}

// A process another entry's launch holds is shown, but counts only for that
// entry.
void RunningRows(std::ostringstream& out, const EntryReport& e, const Painter& paint) {
  if (e.fromStatusFile) {
    Row(out, Label::Running, paint(RunningPerService(e.Running()), e.Running() ? Paint::Good : Paint::Bad));
    return;
  }
  // Rows for processes held by other entries can still follow: one such process alone gives this
  // row and a not-counted one.
  if (!e.Running()) Row(out, Label::Running, paint(NotRunning(), Paint::Bad));
  if (e.startedRuns) Row(out, Label::Running, paint(StartedStillRuns(), Paint::Good));
  for (const SeenProcess& p : e.processes) {
    if (p.Counts()) {
      Row(out, Label::Running, ProcessRuns(paint(Yes(), Paint::Good), p));
    } else {
      Row(out, Label::NotCounted, NotCountedProcess(p));
    }
  }
}

void EntryRows(std::ostringstream& out, const Report& r, const EntryReport& e, const Painter& paint) {
  out << '\n' << paint(SectionName(e.name), Paint::Head) << '\n';
  // Only a missing key gets NoExeValue; a key with an empty value shows an empty row.
  Row(out, Label::Exe, e.hasExe ? e.commandLine : NoExeValue());
  if (e.written != e.commandLine) Row(out, Label::Written, e.written);
  Row(out, Label::Program, e.token);
  if (!e.programFile.empty()) {
    Row(out, Label::File, e.programFile + (e.fileExists ? "" : paint(DoesNotExistMark(), Paint::Bad)));
  }
  Row(out, Label::Recognised, Recognised(e.byFileName, e.matchName, e.programFile));
  Row(out, Label::StartsIn, e.workingDirectory.value_or(ServiceFolder(r.serviceFolder)));
  if (e.hangSecondsText) Row(out, Label::HangSeconds, HangDetection(e.hangSecondsText, e.hangSeconds, r.windowTesting));
  if (!r.candidate) RunningRows(out, e, paint);
}

}  // namespace

std::string RenderText(const Report& outside, bool colour) {
  const Report report = PrintableReport(outside);
  const Painter paint(colour);
  std::ostringstream out;
  // Made from the escaped copy, so the summary's length limit counts an ESC byte as the four
  // characters \x1B.
  out << SummaryLine(report) << "\n\n";
  Head(out, report, paint);
  for (const EntryReport& entry : report.entries) {
    EntryRows(out, report, entry, paint);
    // PrintableReport escaped the names on both sides in the same way, so they still agree;
    // escaping only one side would lose the view of an entry with a control character in its name.
    const EntryView* seen = report.service ? FindEntryView(*report.service, entry.name) : nullptr;
    if (seen == nullptr) continue;
    for (const auto& [label, value] : EntryViewRows(*seen)) Row(out, label, value);
  }
  if (!report.warnings.empty()) {
    out << '\n' << paint(WarningsHeading(), Paint::Warn) << '\n';
    for (const Warning& w : report.warnings) out << "  " << paint("!", Paint::Warn) << ' ' << w.text << '\n';
  }
  return out.str();
}

}  // namespace check
