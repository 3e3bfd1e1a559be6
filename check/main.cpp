// The operator's check: the service's own bindings, minus the service host,
// looking at the configuration and the machine as the service would now.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "check/run_check.h"
#include "platform/os_bindings.h"
#include "platform/terminal.h"
#include "supervision/rules_of.h"

int main(int argc, char** argv) {
  platform::OsBindings os = platform::CreateLookingOsBindings();
  const auto rules = supervision::RulesOf(os);
  const check::CheckInputs inputs{os.openProfile, os.configurationPath, *rules, *os.processes,
                                  *os.console,    *os.programFiles,     *os.processOwners};
  const bool colour = check::ColourWanted(platform::StandardOutputTakesColour(), std::getenv("NO_COLOR"));
  const std::vector<std::string> args(argv + 1, argv + argc);
  return check::RunCheck(args, inputs, colour, os.executableFileName, std::cout, std::cerr);
}
