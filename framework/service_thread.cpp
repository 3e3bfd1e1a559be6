#include "service.h"

#include <exception>

namespace framework {
namespace {

// The name a control request goes by in "Service failed on %s: %s"; nullptr
// for codes that are accepted and have no effect.
const char* RequestName(std::uint32_t code) {
  switch (code) {
    case platform::kControlStop: return "stop";
    case platform::kControlPause: return "pause";
    case platform::kControlContinue: return "continue";
    case platform::kControlInterrogate: return "interrogate";
    case platform::kControlShutdown: return "shutdown";
    default: return nullptr;
  }
}

std::string MessageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace

TServiceThread::TServiceThread(TService& service) : service_(service) {}

TServiceThread::~TServiceThread() {
  if (thread_.joinable()) thread_.join();
}

void TServiceThread::Start() { thread_ = std::thread([this] { Execute(); }); }

void TServiceThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TServiceThread::PostRequest(std::uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(code);
  arrived_.notify_all();
}

bool TServiceThread::TakeRequest(std::uint32_t& code, bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wait) arrived_.wait(lock, [this] { return !requests_.empty(); });
  if (requests_.empty()) return false;
  code = requests_.front();
  requests_.pop_front();
  return true;
}

void TServiceThread::ProcessRequests(bool waitForMessage) {
  std::uint32_t code = 0;
  if (!waitForMessage) {
    while (TakeRequest(code, false)) HandleRequest(code);
    return;
  }
  while (!Terminated() && TakeRequest(code, true)) HandleRequest(code);
}

void TServiceThread::SuspendUntilRequest() {
  std::unique_lock<std::mutex> lock(mutex_);
  arrived_.wait(lock, [this] { return !requests_.empty(); });
}

void TServiceThread::Execute() {
  service_.ReportStatus(ServiceState::StartPending);
  bool started = true;
  try {
    if (service_.OnStart) service_.OnStart(&service_, started);
  } catch (...) {
    service_.LogError("Service failed on start: " + MessageOf(std::current_exception()));
    return;
  }
  if (!started) return;
  service_.ReportStatus(ServiceState::Running);
  try {
    if (service_.OnExecute) {
      service_.OnExecute(&service_);
    } else {
      ProcessRequests(true);
    }
  } catch (...) {
    service_.LogError("Service failed on execute: " + MessageOf(std::current_exception()));
  }
  ProcessRequests(false);
}

// Each request reports its pending state, runs the module's handler and, when
// the handler agrees, its final state. A handler that throws is logged and
// the state from before the request is reported again.
void TServiceThread::HandleRequest(std::uint32_t code) {
  const char* name = RequestName(code);
  if (name == nullptr) return;
  const ServiceState before = service_.Status();
  bool ok = true;
  try {
    switch (code) {
      case platform::kControlStop:
        service_.ReportStatus(ServiceState::StopPending);
        if (service_.OnStop) service_.OnStop(&service_, ok);
        if (ok) Terminate();
        break;
      case platform::kControlPause:
        service_.ReportStatus(ServiceState::PausePending);
        if (service_.OnPause) service_.OnPause(&service_, ok);
        if (ok) {
          service_.ReportStatus(ServiceState::Paused);
          SuspendUntilRequest();
        }
        break;
      case platform::kControlContinue:
        service_.ReportStatus(ServiceState::ContinuePending);
        if (service_.OnContinue) service_.OnContinue(&service_, ok);
        if (ok) service_.ReportStatus(ServiceState::Running);
        break;
      case platform::kControlInterrogate:
        service_.ReportStatus(before);
        break;
      case platform::kControlShutdown:
        service_.ReportStatus(ServiceState::StopPending);
        Terminate();  // set whether or not the handler succeeds
        if (service_.OnShutdown) service_.OnShutdown(&service_);
        break;
    }
  } catch (...) {
    ok = false;
    service_.LogError(std::string("Service failed on ") + name + ": " +
                      MessageOf(std::current_exception()));
    if (code == platform::kControlShutdown) return;
  }
  if (!ok) service_.ReportStatus(before);
}

}  // namespace framework
