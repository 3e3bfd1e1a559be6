// The operator's check: the service's own bindings, minus the service host,
// looking at the configuration and the machine as the service would now.
#include "check/program.h"

int main(int argc, char** argv) {
  platform::OsBindings os = platform::CreateLookingOsBindings();
  return check::RunCheckProgram(os, argc, argv);
}
