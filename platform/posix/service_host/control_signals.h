// The signals that carry the service's control requests on Linux.
#pragma once

#include <signal.h>

#include <cstdint>
#include <optional>

namespace platform::posix {

// SIGTERM and SIGINT stop, SIGTSTP pauses, SIGCONT continues, SIGUSR1
// interrogates, SIGPWR is the shutdown request.
std::optional<std::uint32_t> ControlCodeFor(int signal);

// The set of those signals.
sigset_t ControlSignalSet();

// Blocks them in the calling thread. Called before any other thread exists,
// every thread inherits the mask, so the signals stay pending until the
// dispatcher reads them and never interrupt or stop the process.
void BlockControlSignals();

}  // namespace platform::posix
