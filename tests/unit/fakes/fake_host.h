// A service control manager in memory: it runs the service's main routine on
// a thread of its own, records every status report and delivers control codes
// through the callback the service registered.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/service_host.h"

namespace fakes {

// Tests set the result fields first, then follow the service from their own thread while its main
// routine reports from another. One mutex guards the callback and the reports, and each new report
// wakes the waiting test. Control does nothing until a callback has been registered. The other
// records are plain fields outside that mutex, so read them once the calls that fill them have
// finished.
class FakeHost : public platform::ServiceHost {
 public:
  std::uint32_t dispatcherError = 0;
  std::uint32_t registerError = 0;
  platform::HostResult installResult;
  platform::HostResult uninstallResult;
  std::vector<platform::ServiceRegistration> installed;
  std::vector<platform::ServiceRegistration> uninstalled;
  std::vector<std::string> messages;  // "title|text"
  std::vector<std::string> unhandled;
  std::atomic<int> aliveReports{0};  // ReportAlive calls

  std::uint32_t RunDispatcher(const std::string&, std::function<void()> serviceMain) override {
    if (dispatcherError != 0) return dispatcherError;
    std::thread main(std::move(serviceMain));
    // The join blocks the caller until the main routine returns, so a test must send its control
    // codes from another thread.
    main.join();
    return 0;
  }
  std::uint32_t RegisterControlCallback(const std::string&, platform::ControlCallback callback) override {
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = callback;
    return registerError;
  }
  std::uint32_t ReportStatus(const platform::ServiceStatusReport& report) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back(report);
    changed_.notify_all();
    return 0;
  }
  void ReportAlive() override { ++aliveReports; }
  platform::HostResult Install(const platform::ServiceRegistration& r,
                               const platform::InstallStep& beforeRegistering) override {
    // Only this kind stops before the step runs; another failure set in installResult is returned
    // after the registration was recorded, so `installed` can hold failed attempts too.
    if (installResult.kind == platform::HostResult::Kind::ManagerUnavailable) return installResult;
    // An empty step counts as passed; one that returns false leaves nothing recorded.
    if (beforeRegistering && !beforeRegistering()) return {platform::HostResult::Kind::Failed, 0};
    installed.push_back(r);
    return installResult;
  }
  platform::HostResult Uninstall(const platform::ServiceRegistration& r) override {
    uninstalled.push_back(r);
    return uninstallResult;
  }
  std::string SystemErrorText(std::uint32_t code) override {
    // The text ends in a period and line break, as system texts do: code 5 gives "System error 5."
    // plus "\r\n".
    return code == 1073 ? "The specified service already exists.\r\n" : "System error " + std::to_string(code) + ".\r\n";
  }
  std::string executablePath = "C:\\Program Files\\Vessik\\Vessik.exe";
  std::string ExecutablePath() override { return executablePath; }
  void ShowMessage(const std::string& title, const std::string& text, bool) override {
    messages.push_back(title + "|" + text);
  }
  void ReportUnhandledError(const std::string& text) override { unhandled.push_back(text); }

  // Sends a control code as the manager would, from the calling thread.
  void Control(std::uint32_t code) {
    platform::ControlCallback callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Copied under the lock but called after its release: a callback that reports a status takes
      // the same mutex and would deadlock.
      callback = callback_;
    }
    if (callback != nullptr) callback(code);
  }
  // Waits until `count` reports have been made; false after a generous time.
  bool WaitForReports(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Reports made before the call count too, since the condition is tested before waiting.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return reports_.size() >= count; });
  }
  bool WaitForState(platform::ServiceState state) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Looks at the latest report only, so a state already replaced by a newer one is missed;
    // States keeps the whole sequence.
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return !reports_.empty() && reports_.back().state == state; });
  }
  std::vector<platform::ServiceStatusReport> Reports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }
  std::vector<platform::ServiceState> States() {
    std::vector<platform::ServiceState> states;
    for (const auto& r : Reports()) states.push_back(r.state);
    return states;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  platform::ControlCallback callback_ = nullptr;
  std::vector<platform::ServiceStatusReport> reports_;
};

}  // namespace fakes
