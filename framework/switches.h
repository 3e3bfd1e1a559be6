// The command-line switches the service application understands.
#pragma once

#include <string>
#include <vector>

namespace framework {

enum class ServiceCommand { Run, Install, Uninstall };

struct Switches {
  ServiceCommand command = ServiceCommand::Run;
  bool silent = false;
};

// A switch is an argument whose first character is '/' or '-' and whose rest
// equals the switch name, letter case ignored. "INSTALL" is looked for first;
// every other argument is ignored.
Switches ParseSwitches(const std::vector<std::string>& args);

}  // namespace framework
