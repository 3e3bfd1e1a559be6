#include "check/program.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "check/check_texts.h"
#include "check/run_check.h"
#include "platform/service_folder.h"
#include "platform/terminal.h"
#include "supervision/rules_of.h"

namespace check {

// Relative programs and bare names resolve from the current folder: the
// service's, not the operator's, so the check works from the service's.
int RunCheckProgram(platform::OsBindings& os, int argc, char** argv) {
  const std::string serviceFolder = platform::ServiceCurrentFolder();
  if (!platform::EnterFolder(serviceFolder)) {
    std::cout << FolderNotEnteredSummary(serviceFolder) << '\n';
    return kCheckNotMade;
  }
  const auto rules = supervision::RulesOf(os);
  const CheckInputs inputs{os.openProfile,
                           os.configurationPath,
                           *rules,
                           *os.processes,
                           *os.console,
                           *os.programFiles,
                           *os.processOwners,
                           serviceFolder,
                           os.publishedFiles ? os.publishedFiles->StatusPath() : std::string()};
  const bool colour = ColourWanted(platform::StandardOutputTakesColour(), std::getenv("NO_COLOR"));
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunCheck(args, inputs, colour, os.executableFileName, std::cout, std::cerr);
}

}  // namespace check
