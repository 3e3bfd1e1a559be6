/*
 * Ties signals to control codes through one table, which serves the lookup, the signal set and the
 * blocking alike, so a signal added there is also blocked and collected.
 */
#include "platform/posix/service_host/control_signals.h"

#include <algorithm>
#include <array>

#include "platform/control_requests.h"

namespace platform::posix {
namespace {

struct SignalControl {
  int signal;
  std::uint32_t code;
};

// Several signals may share a code, as SIGTERM and SIGINT do, but each signal needs one row: the
// lookup returns the first match.
constexpr std::array<SignalControl, 6> kControls{{
    {SIGTERM, kControlStop},
    {SIGINT, kControlStop},
    {SIGTSTP, kControlPause},
    {SIGCONT, kControlContinue},
    {SIGUSR1, kControlInterrogate},
    {SIGPWR, kControlShutdown},
}};

// A signal carries only a request the service handles.
static_assert(std::ranges::all_of(kControls, [](const SignalControl& control) {
  return IsControlRequest(control.code);
}));

}  // namespace

std::optional<std::uint32_t> ControlCodeFor(int signal) {
  for (const SignalControl& control : kControls) {
    if (control.signal == signal) return control.code;
  }
  return std::nullopt;
}

sigset_t ControlSignalSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const SignalControl& control : kControls) ::sigaddset(&set, control.signal);
  return set;
}

void BlockControlSignals() {
  // SIG_BLOCK adds these signals to the thread's mask and leaves those already blocked as they
  // were.
  sigset_t set = ControlSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace platform::posix
