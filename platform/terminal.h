// Whether standard output is a person's terminal that shows ANSI colours.
// Implemented once per OS.
#pragma once

namespace platform {

// Linux: standard output is a terminal. Windows: it is a console whose
// virtual-terminal processing is on or could be switched on (Windows 10 and
// later); older consoles and anything redirected get no colour.
bool StandardOutputTakesColour();

}  // namespace platform
