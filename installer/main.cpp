// VessikInstallStep.exe: run by the Windows Installer package, never by hand.
// Vessik.exe takes no switches besides its own install and remove switches,
// so the package's step is a program of its own, built from the same
// platform code as /INSTALL.
#include <iostream>
#include <string>
#include <vector>

#include "installer/package_step.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return platform::win32::RunPackageStep(args, std::cerr);
}
