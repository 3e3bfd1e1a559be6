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
         "Relative programs and bare names are found from the service's current folder, as the\n"
         "service finds them. The first line sums up, as monitoring plugins do.\n"
         "Exit status: 0 OK, nothing to report; 1 WARNING; 2 CRITICAL, the configuration is\n"
         "missing, untrusted or unreadable; 3 UNKNOWN, the check could not be made (the process\n"
         "table or the console could not be read, or a wrong switch).\n";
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
      out << "UNKNOWN - unknown switch \"" << arg << "\"\n";
      err << programName << ": unknown switch \"" << arg << "\"\n" << Usage(programName);
      return kCheckNotMade;
    }
  }
  try {
    const Report report = GatherReport(in);
    out << (json ? RenderJson(report) : RenderText(report, colour));
    out.flush();
    return report.Status();
  } catch (const std::exception& error) {
    if (!json) out << "UNKNOWN - the configuration could not be checked: " << error.what() << '\n';
    err << programName << ": the configuration could not be checked: " << error.what() << '\n';
    return kCheckNotMade;
  }
}

}  // namespace check
