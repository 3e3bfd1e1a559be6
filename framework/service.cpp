/*
 * Runs a service from the host's call of Main to its final stopped report. Main registers the
 * control callback, creates the service thread and waits for it, while Controller, called from
 * another thread, passes control codes to it. Both reach the thread object under threadMutex_.
 */
#include "service.h"

#include <exception>

#include "texts/service_texts.h"

namespace framework {

TService::TService(ServiceHost& host, EventLog& eventLog) : host_(host), eventLog_(eventLog) {}

TService::~TService() = default;

void TService::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TService::Controller(std::uint32_t code) {
  std::lock_guard<std::mutex> lock(threadMutex_);
  // A code that comes before Main has created the thread has no receiver and is ignored.
  if (thread_) thread_->PostRequest(code);
}

void TService::Main() {
  if (std::uint32_t error = host_.RegisterControlCallback(Name, GetServiceController())) {
    LogError(texts::TrimSystemText(host_.SystemErrorText(error)), platform::kStatusReportFailedMessageId);
    return;
  }
  ReportStatus(ServiceState::StartPending);
  TServiceThread* thread = nullptr;
  {
    std::lock_guard<std::mutex> lock(threadMutex_);
    thread_ = std::make_unique<TServiceThread>(*this);
    // The plain pointer lets the wait below run without the lock; holding it there would block
    // Controller, and no stop request could reach the thread.
    thread = thread_.get();
  }
  thread->Start();
  thread->WaitFor();
  ReportStatus(ServiceState::Stopped);
}

void TService::LogError(const std::string& text, const char* messageId) {
  eventLog_.ReportEntry(Name, text, {messageId, {}, {}});
}

void TService::ReportStatus(ServiceState state) {
  // Stored before the host is told, so Status() shows the new state even if the report fails.
  status_.store(state);
  ServiceStatusReport report;
  report.state = state;
  report.waitHintMs = WaitHint;
  report.win32ExitCode = 0;
  report.controlsAccepted = ControlsAccepted(state);
  if (std::uint32_t error = host_.ReportStatus(report)) {
    LogError(texts::TrimSystemText(host_.SystemErrorText(error)), platform::kStatusReportFailedMessageId);
  }
}

std::uint32_t TService::ControlsAccepted(ServiceState state) const {
  if (state == ServiceState::StartPending) return 0;
  std::uint32_t accepted = 0;
  for (const platform::ControlRequest& request : platform::kControlRequests) {
    // A request tied to neither the stop nor the pause flag is accepted whatever the settings.
    const bool allowed = request.acceptedBy == platform::kAcceptStop               ? AllowStop
                         : request.acceptedBy == platform::kAcceptPauseContinue ? AllowPause
                                                                                : true;
    if (allowed) accepted |= request.acceptedBy;
  }
  return accepted;
}

}  // namespace framework
