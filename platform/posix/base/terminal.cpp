// Standard output's kind on Linux.
#include "platform/terminal.h"

#include <unistd.h>

namespace platform {

bool StandardOutputTakesColour() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
