/*
 * Runs the service's work on a thread of its own. Control codes are queued under a mutex, and this
 * thread takes them out in arrival order and runs the module's handlers itself. Start launches
 * Execute, which runs OnStart, reports running, then runs OnExecute or, when that is unset, a
 * blocking request loop, and at the end handles what is still queued. A start that throws or is
 * declined returns before running is reported.
 */
#include "service.h"

#include <exception>

#include "platform/control_requests.h"
#include "texts/service_texts.h"

namespace framework {
namespace {

std::string MessageOf(std::exception_ptr error) {
  try {
    // Rethrowing is the way to get at the exception's type; the text is copied into the result
    // before the exception goes away.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return texts::UnknownException();
  }
}

}  // namespace

TServiceThread::TServiceThread(TService& service) : service_(service) {}

TServiceThread::~TServiceThread() {
  // Destroying a std::thread that is still joinable would terminate the process.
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
  // The predicate catches a code posted before the wait began and ignores spurious wake-ups.
  if (wait) arrived_.wait(lock, [this] { return !requests_.empty(); });
  if (requests_.empty()) return false;
  code = requests_.front();
  requests_.pop_front();
  return true;
}

// When waiting, Terminated is checked before each take, so an agreed stop ends the loop instead of
// blocking for a code that may never come. Codes queued behind that stop are left for Execute's
// last pass, which takes codes until the queue is empty.
void TServiceThread::ProcessRequests(bool waitForMessage) {
  std::uint32_t code = 0;
  if (!waitForMessage) {
    while (TakeRequest(code, false)) HandleRequest(code);
    return;
  }
  while (!Terminated() && TakeRequest(code, true)) HandleRequest(code);
}

// Waits without taking the code out, so the request that ends a pause is still handled by the next
// TakeRequest.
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
    service_.LogError(texts::ServiceFailedOn("start", MessageOf(std::current_exception())));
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
    service_.LogError(texts::ServiceFailedOn("execute", MessageOf(std::current_exception())));
  }
  // Also reached after OnExecute returns or throws, so codes posted meanwhile still get their
  // handlers and status reports.
  ProcessRequests(false);
}

// Every request runs the same way, from its row of the control table: report
// its pending state, run the module's handler and, when the handler agrees,
// report its agreed state. A handler that throws is logged and the state from
// before the request is reported again, except after a request that ends the
// service whatever its handler does.
void TServiceThread::HandleRequest(std::uint32_t code) {
  const platform::ControlRequest* request = platform::FindControlRequest(code);
  if (request == nullptr) return;
  // Kept for a refusal: a pause while Running reports PausePending, and if OnPause clears its
  // flag, Running is reported again.
  const ServiceState before = service_.Status();
  bool agreed = true;
  try {
    service_.ReportStatus(request->pending.value_or(before));
    // Set ahead of the handler, so that a throwing OnShutdown cannot keep the service going.
    if (request->ends == platform::ControlEnds::Always) Terminate();
    agreed = RunHandler(request->handler);
    if (agreed && request->ends == platform::ControlEnds::WhenAgreed) Terminate();
    if (agreed && request->agreed) service_.ReportStatus(*request->agreed);
    if (agreed && request->suspends) SuspendUntilRequest();
  } catch (...) {
    agreed = false;
    service_.LogError(texts::ServiceFailedOn(request->name, MessageOf(std::current_exception())));
    if (request->ends == platform::ControlEnds::Always) return;
  }
  if (!agreed) service_.ReportStatus(before);
}

// An unset handler agrees.
bool TServiceThread::RunHandler(platform::ControlHandler handler) {
  // Starts true, so a handler that leaves the flag alone agrees; OnShutdown is not given the flag
  // and cannot refuse.
  bool agreed = true;
  switch (handler) {
    case platform::ControlHandler::None: break;
    case platform::ControlHandler::OnStop:
      if (service_.OnStop) service_.OnStop(&service_, agreed);
      break;
    case platform::ControlHandler::OnPause:
      if (service_.OnPause) service_.OnPause(&service_, agreed);
      break;
    case platform::ControlHandler::OnContinue:
      if (service_.OnContinue) service_.OnContinue(&service_, agreed);
      break;
    case platform::ControlHandler::OnShutdown:
      if (service_.OnShutdown) service_.OnShutdown(&service_);
      break;
  }
  return agreed;
}

}  // namespace framework
