// The steps the Windows Installer package runs (program
// VessikInstallStep.exe, as the local system account):
// - "/INSTALL [CONFIG]", once the service is registered and before it
//   starts: secures the configuration's folder with the code and the rule
//   of Vessik.exe /INSTALL, registers the service's path in quotes as
//   /INSTALL does where the installer left them out, and, given a
//   configuration (CONFIG=<path>), puts that file in place as a new file.
//   A configuration it replaced is kept beside it (Vessik.ini.previous).
// - "/ROLLBACK", when the install is rolled back: puts a kept configuration
//   back in place.
// - "/COMMIT", when the install is committed: removes the kept one.
// - "/REMOVE", when the package is removed for good (not replaced by an
//   upgrade): makes every recorded launch's job temporary, as
//   Vessik.exe /UNINSTALL does, so that no job name outlives the service.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace platform::win32 {

// `args`: the step's switch, then for /INSTALL at most the path of the
// configuration to put in place (empty or missing leaves an existing
// configuration as it is). A failure, or any other switch, is written to
// `errors` and to the event log under the service's name, and gives exit
// code 1, which makes the installer fail and roll the install back: the
// service never starts with a folder that others can change. /REMOVE and
// /COMMIT always give 0: the programs run on either way, and a kept copy
// left behind is dropped by the next install. Returns the process's
// exit code.
int RunPackageStep(const std::vector<std::string>& args, std::ostream& errors);

}  // namespace platform::win32
