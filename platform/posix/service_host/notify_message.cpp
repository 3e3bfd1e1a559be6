#include "platform/posix/service_host/notify_message.h"

#include "platform/control_requests.h"

namespace platform::posix {

const char* StateName(ServiceState state) {
  switch (state) {
    case ServiceState::Stopped: return "stopped";
    case ServiceState::StartPending: return "start pending";
    case ServiceState::StopPending: return "stop pending";
    case ServiceState::Running: return "running";
    case ServiceState::ContinuePending: return "continue pending";
    case ServiceState::PausePending: return "pause pending";
    case ServiceState::Paused: return "paused";
  }
  return "unknown";
}

std::string NotifyMessage(ServiceState state, bool& readySent) {
  std::string message = std::string("STATUS=") + StateName(state);
  if (state == ServiceState::Running && !readySent) {
    message += "\nREADY=1";
    readySent = true;
  }
  if (IsStoppingState(state)) message += "\nSTOPPING=1";
  return message;
}

}  // namespace platform::posix
