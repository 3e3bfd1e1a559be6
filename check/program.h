// The check's program entry over given bindings: the real program passes the
// looking bindings of its OS; a test build may replace a piece first.
#pragma once

#include "platform/os_bindings.h"

namespace check {

// Runs the check with the program's arguments on standard output and error;
// colour when standard output takes it and NO_COLOR is unset. Returns the
// exit status. `os` must come from CreateLookingOsBindings.
int RunCheckProgram(platform::OsBindings& os, int argc, char** argv);

}  // namespace check
