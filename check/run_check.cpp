#include "run_check.h"

#include <exception>

#include "check_texts.h"
#include "render.h"

namespace check {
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
      out << UnknownSwitchSummary(arg) << '\n';
      err << UnknownSwitchError(programName, arg) << '\n' << Usage(programName);
      return kCheckNotMade;
    }
  }
  try {
    const Report report = GatherReport(in);
    out << (json ? RenderJson(report) : RenderText(report, colour));
    out.flush();
    return report.Status();
  } catch (const std::exception& error) {
    if (!json) out << NotCheckedSummary(error.what()) << '\n';
    err << NotCheckedError(programName, error.what()) << '\n';
    return kCheckNotMade;
  }
}

}  // namespace check
