#include "run_check.h"

#include <exception>

#include "render.h"

namespace check {
namespace {

std::string Usage(const std::string& programName) {
  return "Usage: " + programName + " [--json]\n"
         "Shows what the service makes of its configuration now: whether it trusts the file,\n"
         "the start delay, each program, whether it runs, who is at the console, and warnings.\n"
         "Changes nothing and starts nothing.\n"
         "Exit status: 0 nothing to report, 1 warnings, 2 the configuration is untrusted or\n"
         "unreadable (also for a wrong switch).\n";
}

}  // namespace

bool ColourWanted(bool outputIsTerminal, const char* noColor) {
  return outputIsTerminal && noColor == nullptr;
}

int RunCheck(const std::vector<std::string>& args, const CheckInputs& in, bool colour,
             const std::string& programName, std::ostream& out, std::ostream& err) {
  bool json = false;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (arg == "--help" || arg == "-h" || arg == "/?") {
      out << Usage(programName);
      return kNothingToReport;
    } else {
      err << programName << ": unknown switch \"" << arg << "\"\n" << Usage(programName);
      return kUntrustedOrUnreadable;
    }
  }
  try {
    const Report report = GatherReport(in);
    out << (json ? RenderJson(report) : RenderText(report, colour));
    out.flush();
    return report.Status();
  } catch (const std::exception& error) {
    err << programName << ": the configuration could not be checked: " << error.what() << '\n';
    return kUntrustedOrUnreadable;
  }
}

}  // namespace check
