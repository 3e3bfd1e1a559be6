// The pieces the launch tests share: one run of the service over a records
// folder of the test's own, helpers started as entries, and waiting.
#pragma once

#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "check.h"
#include "platform/win32/console/wts_console_session.h"
#include "platform/win32/follow/entry_job.h"
#include "platform/win32/follow/launch_records.h"
#include "support.h"
#include "wine_owner.h"

namespace launchtest {

using platform::StartedProgram;
using platform::win32::KernelHandle;
using platform::win32::LaunchRecord;
using platform::win32::LaunchRecords;

class Entries final : public platform::EventLog {
 public:
  void ReportError(const std::string& source, const std::string& text) override {
    std::printf("  entry %s: %s\n", source.c_str(), text.c_str());
  }
};

// One run of the service: a console session keeping its records in the
// test's folder (or forgetting job names, as real Windows does without
// permanence), the folders judged as wine_owner.h says, and the console
// user's token.
struct Service {
  explicit Service(const std::string& records, bool forgetJobNames = false)
      : session(log, "launch_jobs_test.exe",
                platform::win32::LaunchKeeping{true, forgetJobNames, records, &wine_owner::ReadAsAdministrators}) {}
  Entries log;
  platform::win32::WinConsoleSession session;
  std::unique_ptr<platform::ConsoleUser> token = session.QueryConsoleUser();
};

// The folder of one case: the records in "launches", the helpers' files.
struct Scene {
  wintest::TempDir dir;
  std::string records = dir.File("launches");
  std::optional<LaunchRecord> Record(const std::string& entry) const {
    return LaunchRecords(records, false, &wine_owner::ReadAsAdministrators).Read(entry);
  }
};

template <typename Pred>
bool Eventually(Pred done, int seconds) {
  for (int i = 0; i < seconds * 10 && !done(); ++i) ::Sleep(100);
  return done();
}

// The pid a waiting helper wrote to FILE, once it has; 0 if it never does.
inline DWORD WaitForHelperPid(const std::string& file) {
  DWORD pid = 0;
  Eventually([&] {
    const std::string text = wintest::ReadTextFile(file);
    const auto at = text.find("pid=");
    pid = at == std::string::npos ? 0 : static_cast<DWORD>(std::stoul(text.substr(at + 4)));
    return pid != 0;
  }, 120);
  return pid;
}

// Ends the process with `code` and waits until it has ended.
inline void Terminate(DWORD pid, UINT code = 1) {
  const KernelHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
  if (process) ::TerminateProcess(process.Get(), code);
  if (process) ::WaitForSingleObject(process.Get(), 30000);
}

inline bool Ended(DWORD pid) {
  const KernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
  return !process || ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

// The helper started as `entry` with "MODE <entry>.pid" ("wait", or
// "spawn CODE"); nullptr, and a failed check, when it was not.
inline std::unique_ptr<StartedProgram> Start(wintest::T& t, Service& service, const Scene& scene,
                                             const std::string& entry, const std::string& mode) {
  if (!CHECK(service.token != nullptr)) return nullptr;
  platform::LaunchOptions options{wintest::Quoted(wintest::HelperPath()) + " " + mode + " " +
                                      wintest::Quoted(scene.dir.File(entry + ".pid")),
                                  scene.dir.Path(), entry, "", "", {}};
  auto started = service.session.Launch(*service.token, options).started;
  CHECK(started != nullptr);
  return started;
}

inline bool JobNameExists(const std::string& name) {
  return static_cast<bool>(platform::win32::OpenLaunchJob(name));
}

}  // namespace launchtest
