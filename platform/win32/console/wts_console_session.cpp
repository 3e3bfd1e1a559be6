#include "platform/win32/console/wts_console_session.h"

#include <windows.h>

#include "platform/win32/base/handles.h"
#include "platform/win32/base/system_text.h"
#include "platform/win32/console/console_token.h"
#include "platform/win32/console/user_process.h"
#include "platform/win32/follow/entry_job.h"
#include "platform/win32/follow/job_program.h"
#include "platform/win32/follow/launch_adoption.h"
#include "platform/win32/follow/launch_names.h"
#include "platform/win32/follow/launch_records.h"
#include "platform/win32/processes/token_user.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

// The user's primary token, closed with the object.
class TokenUser final : public ConsoleUser {
 public:
  explicit TokenUser(HANDLE token) : token_(token) {}
  HANDLE Token() const { return token_.Get(); }

 private:
  KernelHandle token_;
};

// A new job for one launch: a fresh tag until a name is free (a taken one
// is never shared), an unnamed job when no name can be had.
NamedJob NewLaunchJob(const std::string& entryName, DWORD session) {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  std::uint64_t tag = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  for (int attempt = 0; attempt < 8; ++attempt, ++tag) {
    NamedJob made = CreateLaunchJob(LaunchJobName(entryName, session, tag));
    if (made.job || !made.existed) return made;
  }
  return NamedJob{KernelHandle(::CreateJobObjectA(nullptr, nullptr)), std::string(), false, false};
}

// Puts the suspended process into the job, records the launch, then lets it
// run: nothing it starts can escape the job, which allows no breakaway, and
// a restart from here on finds the launch. A process that cannot join (a
// system that does not nest jobs) is followed on its own.
std::unique_ptr<StartedProgram> Run(SuspendedProcess created, KernelHandle job, LaunchRecord record,
                                    const std::string& entryName, const std::shared_ptr<LaunchRecords>& records) {
  const KernelHandle thread = std::move(created.thread);
  KernelHandle process = std::move(created.process);
  if (job && ::AssignProcessToJobObject(job.Get(), process.Get()) == FALSE) {
    MakeJobTemporary(job.Get());
    job.Reset();
    record.job.clear();
  }
  record.first = LaunchProcess{created.pid, CreationTime(process.Get())};
  record.processes = {record.first};
  if (records != nullptr) records->Write(entryName, record);
  ::ResumeThread(thread.Get());
  return std::make_unique<JobProgram>(entryName, std::move(job), std::move(process), std::move(record), records);
}

}  // namespace

WinConsoleSession::WinConsoleSession(EventLog& log, std::string logSource, const LaunchKeeping& keeping)
    : log_(log),
      logSource_(std::move(logSource)),
      forgetJobNames_(keeping.forgetJobNames),
      records_(std::make_shared<LaunchRecords>(
          keeping.recordsFolder.empty() ? LaunchRecords::ServiceFolder() : keeping.recordsFolder,
          keeping.writesRecords, keeping.folderSecurity)) {}

// The folder is secured at first use; a folder others could change holds
// no record the service writes or believes, which it says once.
std::shared_ptr<LaunchRecords> WinConsoleSession::UsableRecords() {
  const std::string problem = records_->Prepare();
  if (problem.empty()) return records_;
  if (!recordsRefusalReported_) log_.ReportError(logSource_, problem);
  recordsRefusalReported_ = true;
  return nullptr;
}

std::unique_ptr<ConsoleUser> WinConsoleSession::QueryConsoleUser() {
  DWORD session = 0;
  DWORD error = ERROR_SUCCESS;
  KernelHandle token = ConsoleToken(session, error);
  if (!token) return nullptr;
  return std::make_unique<TokenUser>(token.Release());
}

ConsoleDescription WinConsoleSession::DescribeConsole() {
  ConsoleDescription seen;
  DWORD session = 0;
  DWORD error = ERROR_SUCCESS;
  const KernelHandle token = ConsoleToken(session, error);
  if (session == 0xFFFFFFFF) {
    seen.whyNobody = texts::NoSessionAtConsole();
    return seen;
  }
  seen.session = std::to_string(session);
  if (!token) {
    // No token says nobody is there; any other error (no right to ask, as
    // for anyone but SYSTEM) says nothing about who is.
    seen.unreadable = error != ERROR_NO_TOKEN;
    seen.whyNobody = seen.unreadable ? texts::ConsoleSessionNotAsked(seen.session, error)
                                     : texts::NobodyInConsoleSession(seen.session, error);
    return seen;
  }
  seen.counts = true;
  seen.user = TokenUserName(token.Get());
  return seen;
}

StartAttempt WinConsoleSession::Launch(const ConsoleUser& user, const LaunchOptions& options) {
  // Only this object hands out console users, all of this kind.
  const HANDLE token = static_cast<const TokenUser&>(user).Token();
  const char* application = options.applicationName.empty() ? nullptr : options.applicationName.c_str();
  const char* directory = options.workingDirectory ? options.workingDirectory->c_str() : nullptr;

  LaunchRecord record;
  record.session = SessionOf(token);
  record.user = TokenUserSid(token);
  NamedJob job = NewLaunchJob(options.entryName, record.session);
  SuspendedProcess created =
      CreateSuspendedAsUser(token, application, options.commandLine, directory, kInteractiveDesktop);
  // Without the user's own environment the program inherits the service's.
  if (created.environmentError != 0) {
    log_.ReportError(logSource_, texts::UserEnvironmentNotBuilt(created.environmentError, options.commandLine));
  }
  if (!created.process) {
    if (job.job) MakeJobTemporary(job.job.Get());
    return {nullptr, created.error, SystemText(created.error)};
  }
  record.job = job.name;
  return {Run(std::move(created), std::move(job.job), std::move(record), options.entryName, UsableRecords()), 0, ""};
}

namespace {

// What runs now of the recorded launch; `job` and `first` are opened here.
RecordedLaunchNow Look(const LaunchRecord& record, const KernelHandle& job, const KernelHandle& first) {
  RecordedLaunchNow now;
  now.jobOpened = static_cast<bool>(job);
  now.jobHoldsProcesses = job && ActiveProcesses(job.Get()) > 0;
  now.firstRuns = static_cast<bool>(first);
  for (const LaunchProcess& process : record.processes) {
    if (!(process == record.first) && StillRuns(process)) ++now.recordedRunning;
  }
  return now;
}

}  // namespace

std::unique_ptr<StartedProgram> WinConsoleSession::FindStarted(const std::string& entryName) {
  const std::shared_ptr<LaunchRecords> records = records_->Writes() ? UsableRecords() : records_;
  if (records == nullptr) return nullptr;
  std::optional<LaunchRecord> record = records->Read(entryName);
  if (!record) return nullptr;
  KernelHandle job = forgetJobNames_ ? KernelHandle() : OpenLaunchJob(record->job);
  KernelHandle first = record->handedOver ? KernelHandle() : OpenRecordedProcess(record->first);
  // A record of an older form: the user is the first process's, while it
  // runs as recorded.
  if (record->user.empty() && first) record->user = ProcessUserSid(first.Get());
  if (AdoptionOf(*record, Look(*record, job, first)) == Adoption::None) {
    if (records->Writes()) {
      if (job) MakeJobTemporary(job.Get());
      records->Remove(entryName, record->first);
    }
    return nullptr;
  }
  return std::make_unique<JobProgram>(entryName, std::move(job), std::move(first), std::move(*record), records);
}

}  // namespace platform::win32
