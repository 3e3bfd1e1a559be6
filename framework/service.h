// The service framework: a service module with declared settings and event
// handlers, and the service thread that starts it, runs its execute handler
// and handles control requests posted by the host's control callback.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/control_requests.h"
#include "platform/event_log.h"
#include "platform/message_ids.h"
#include "platform/service_host.h"

namespace framework {

// The host's vocabulary, used throughout the framework.
using platform::ControlCallback;
using platform::EventLog;
using platform::ServiceHost;
using platform::ServiceState;
using platform::ServiceStatusReport;

class TService;

enum class TServiceType { stWin32, stDevice, stFileSystem };
enum class TStartType { stBoot, stSystem, stAuto, stManual, stDisabled };
enum class TErrorSeverity { esIgnore, esNormal, esSevere, esCritical };

class TServiceThread {
 public:
  explicit TServiceThread(TService& service);
  ~TServiceThread();
  TServiceThread(const TServiceThread&) = delete;
  TServiceThread& operator=(const TServiceThread&) = delete;

  void Start();
  void WaitFor();

  // True once a stop or shutdown request has been accepted.
  bool Terminated() const { return terminated_.load(); }
  void Terminate() { terminated_.store(true); }

  // Handles every request already queued and returns. With `waitForMessage`
  // it first waits for at least one. After an accepted pause the thread
  // suspends itself here until the next request arrives.
  void ProcessRequests(bool waitForMessage);

  // From the control callback's thread: queue a control code and wake the
  // thread if it is suspended.
  void PostRequest(std::uint32_t code);

 private:
  void Execute();
  bool TakeRequest(std::uint32_t& code, bool wait);
  void HandleRequest(std::uint32_t code);
  // Runs the module's handler for a request; true when it agreed.
  bool RunHandler(platform::ControlHandler handler);
  void SuspendUntilRequest();

  TService& service_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::uint32_t> requests_;
  std::atomic<bool> terminated_{false};
};

class TService {
 public:
  TService(ServiceHost& host, EventLog& eventLog);
  virtual ~TService();
  TService(const TService&) = delete;
  TService& operator=(const TService&) = delete;

  // Declared settings. Name is the registered service name.
  std::string Name;
  std::string DisplayName;
  TServiceType ServiceType = TServiceType::stWin32;
  bool Interactive = false;
  TStartType StartType = TStartType::stAuto;
  TErrorSeverity ErrorSeverity = TErrorSeverity::esNormal;
  std::string ServiceStartName;
  std::string Password;
  std::vector<std::string> Dependencies;
  std::string LoadGroup;
  std::uint32_t TagID = 0;
  bool AllowStop = true;
  bool AllowPause = true;
  std::uint32_t WaitHint = 5000;
  // Seconds after which the service manager starts the service again once
  // its process ended without stopping it (a crash); 0: never.
  std::uint32_t RestartAfterFailureSeconds = 0;

  // Event handlers; an unset one means "nothing to do, succeed".
  std::function<void(TService* sender)> OnCreate;
  std::function<void(TService* sender, bool& started)> OnStart;
  std::function<void(TService* sender, bool& stopped)> OnStop;
  std::function<void(TService* sender, bool& paused)> OnPause;
  std::function<void(TService* sender, bool& continued)> OnContinue;
  std::function<void(TService* sender)> OnShutdown;
  std::function<void(TService* sender)> OnExecute;
  // "/INSTALL": once the service manager is open, before the service is
  // registered. Returns why the install cannot go on (then nothing is
  // registered and the install fails with that text), or empty.
  std::function<std::string(TService* sender)> BeforeInstall;
  // After "/INSTALL" has registered the service, before the success message.
  std::function<void(TService* sender)> AfterInstall;

  // The callback the host calls with each control code. A module supplies one
  // that reaches its own Controller.
  virtual ControlCallback GetServiceController() = 0;

  // The control entry: posts the code to the service thread as a request and
  // resumes that thread if it is suspended.
  void Controller(std::uint32_t code);

  // The service's main routine, on the thread the host provides: registers
  // the control callback, reports start pending, runs the service thread to
  // its end, then reports stopped.
  void Main();

  // Fires OnCreate (after construction has finished).
  void DoCreate();

  ServiceState Status() const { return status_.load(); }
  // The service thread; set before it starts, for handlers running on it.
  TServiceThread* ServiceThread() { return thread_.get(); }

  // Writes an error entry under the service name.
  // `messageId`: the kind of entry, for a log that indexes entries.
  void LogError(const std::string& text, const char* messageId = platform::kHandlerFailedMessageId);

 private:
  friend class TServiceThread;
  // Tells the host the state, with the declared wait hint and the controls
  // accepted in it; a failed report is logged.
  void ReportStatus(ServiceState state);
  // The controls a report in `state` accepts: none while the start is
  // pending, otherwise every request the declared settings allow.
  std::uint32_t ControlsAccepted(ServiceState state) const;

  ServiceHost& host_;
  EventLog& eventLog_;
  // Guards thread_: the control callback runs on the host's thread while the
  // main routine creates the service thread.
  std::mutex threadMutex_;
  std::unique_ptr<TServiceThread> thread_;
  std::atomic<ServiceState> status_{ServiceState::Stopped};
};

}  // namespace framework
