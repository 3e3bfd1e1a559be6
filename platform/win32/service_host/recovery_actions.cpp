#include "platform/win32/service_host/recovery_actions.h"

namespace platform::win32 {

namespace {

// The manager repeats the last action for every failure past the list, so
// three restarts mean a restart after every failure; three are listed so
// that the Services console shows the first, second and subsequent failures
// alike.
constexpr int kListedFailures = 3;
constexpr DWORD kResetPeriodSeconds = 24 * 60 * 60;

}  // namespace

DWORD SetRestartAfterFailure(SC_HANDLE service, std::uint32_t delaySeconds) {
  SC_ACTION actions[kListedFailures];
  for (SC_ACTION& action : actions) action = SC_ACTION{SC_ACTION_RESTART, delaySeconds * 1000};
  SERVICE_FAILURE_ACTIONSA failure{};
  failure.dwResetPeriod = kResetPeriodSeconds;
  failure.cActions = kListedFailures;
  failure.lpsaActions = actions;
  if (::ChangeServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure) == FALSE) {
    return ::GetLastError();
  }
  return ERROR_SUCCESS;
}

}  // namespace platform::win32
