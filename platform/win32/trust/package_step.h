// The step the Windows Installer package runs while it installs (program
// VessikInstallStep.exe, run as the local system account once the service
// is registered and before it starts): it secures the configuration's folder
// with the code and the rule of Vessik.exe /INSTALL, registers the service's
// path in quotes as /INSTALL does where the installer left them out, and,
// when the package is given a configuration (CONFIG=<path>), puts that file
// in place as a new file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace platform::win32 {

// `args` holds at most the path of the configuration to put in place; an
// empty or missing path leaves an existing configuration as it is. A failure
// is written to `errors` and to the event log under the service's name, and
// gives exit code 1, which makes the installer fail and roll the install
// back: the service never starts with a folder that others can change.
// Returns the process's exit code.
int RunPackageStep(const std::vector<std::string>& args, std::ostream& errors);

}  // namespace platform::win32
