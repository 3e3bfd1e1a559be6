/*
 * Turns the command line into one outcome: a complaint, the usage, the version or a report.
 * ReadSwitches only records what it saw and prints nothing; RunCheck then tests the recorded
 * fields in a fixed order and returns at the first that applies. A run that passes these tests
 * gathers a report, writes it to `out` and returns the report's own status.
 */
#include "run_check.h"

#include <exception>
#include <optional>

#include "check_texts.h"
#include "render.h"

namespace check {
namespace {

struct Switches {
  bool json = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> candidate;
  std::string unknown;  // the first switch not known; empty when none
  bool configWithoutFile = false;
};

Switches ReadSwitches(const std::vector<std::string>& args) {
  Switches s;
  const std::string configEquals = "--config=";
  // Reading stops at the first unknown switch, so that one is named and later arguments are not
  // looked at.
  for (std::size_t i = 0; i < args.size() && s.unknown.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      s.json = true;
    } else if (arg == "--help" || arg == "-h" || arg == "/?") {
      s.help = true;
    } else if (arg == "--version" || arg == "-V") {
      s.version = true;
    } else if (arg == "--config") {
      if (i + 1 == args.size() || args[i + 1].empty()) s.configWithoutFile = true;
      // The file's name is consumed here, so "--config --json" takes "--json" as the file and does
      // not switch to JSON.
      if (i + 1 < args.size()) s.candidate = args[++i];
    } else if (arg.rfind(configEquals, 0) == 0) {
      s.candidate = arg.substr(configEquals.size());
      s.configWithoutFile = s.candidate->empty();
    } else {
      s.unknown = arg;
    }
  }
  return s;
}

}  // namespace

bool ColourWanted(bool outputIsTerminal, const char* noColor) {
  return outputIsTerminal && noColor == nullptr;
}

// The help exits 3 as monitoring plugins' do: a monitoring server that runs
// the check with it has not checked anything.
int RunCheck(const std::vector<std::string>& args, const CheckInputs& in, bool colour,
             const std::string& programName, std::ostream& out, std::ostream& err) {
  const Switches s = ReadSwitches(args);
  if (!s.unknown.empty()) {
    out << UnknownSwitchSummary(s.unknown) << '\n';
    err << UnknownSwitchError(programName, s.unknown) << '\n' << Usage(programName);
    return kCheckNotMade;
  }
  if (s.help) {
    out << Usage(programName);
    return kCheckNotMade;
  }
  if (s.version) {
    out << VersionLine(programName, in.version) << '\n';
    return kNothingToReport;
  }
  // A candidate also ends here when the inputs hold no function to read one with.
  if (s.configWithoutFile || (s.candidate && !in.readCandidate)) {
    out << ConfigWithoutFile() << '\n';
    err << Usage(programName);
    return kCheckNotMade;
  }
  try {
    const Report report = s.candidate ? GatherCandidateReport(in, *s.candidate) : GatherReport(in);
    // The text is rendered in full before it is written, so an exception while gathering or
    // rendering leaves no half report before the summary below.
    out << (s.json ? RenderJson(report) : RenderText(report, colour));
    out.flush();
    return report.Status();
  } catch (const std::exception& error) {
    // With --json nothing is put on `out`, since a plain sentence there would not parse; `err`
    // gets the message either way.
    if (!s.json) out << NotCheckedSummary(error.what()) << '\n';
    err << NotCheckedError(programName, error.what()) << '\n';
    return kCheckNotMade;
  }
}

}  // namespace check
