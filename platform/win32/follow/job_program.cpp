#include "platform/win32/follow/job_program.h"

#include <algorithm>

#include "platform/win32/follow/entry_job.h"
#include "platform/win32/follow/permanent_job.h"
#include "platform/win32/processes/process_image.h"

namespace platform::win32 {
namespace {

// The exit code of a launch the service ended, as the system's own "End
// task" gives it: not 0, so the ended first process never reads as having
// handed over.
constexpr UINT kEndedExitCode = 1;

}  // namespace

JobProgram::JobProgram(std::string entryName, KernelHandle job, KernelHandle process, LaunchRecord record,
                       std::shared_ptr<LaunchRecords> records)
    : entryName_(std::move(entryName)),
      job_(std::move(job)),
      process_(std::move(process)),
      record_(std::move(record)),
      records_(std::move(records)),
      firstPid_(process_ ? record_.first.pid : 0) {}

bool JobProgram::Running() {
  if (ended_) return false;
  if (StillAlive()) {
    FollowProcesses();
    return true;
  }
  Finish();
  return false;
}

bool JobProgram::StillAlive() {
  if (process_) {
    if (::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) return true;
    DWORD code = 0;
    const bool known = ::GetExitCodeProcess(process_.Get(), &code) != FALSE;
    end_ = LaunchEnd{known ? LaunchEnd::How::Exited : LaunchEnd::How::Unknown, code, 0};
    process_.Reset();
    if (!known || code != 0) {
      end_.leftBehind = LeftBehind();
      return false;
    }
    record_.handedOver = true;
    Save();
  }
  return record_.handedOver && AnythingOfItRuns();
}

bool JobProgram::AnythingOfItRuns() {
  if (job_) return ActiveProcesses(job_.Get()) > 0;
  return std::any_of(record_.processes.begin(), record_.processes.end(), StillRuns);
}

// Once the first process has ended: what of the launch runs on.
std::uint32_t JobProgram::LeftBehind() {
  if (job_) return ActiveProcesses(job_.Get());
  return static_cast<std::uint32_t>(std::count_if(record_.processes.begin(), record_.processes.end(), StillRuns));
}

// The record follows the launch's processes: the job's where it has one,
// else those recorded that still run.
void JobProgram::FollowProcesses() {
  std::vector<LaunchProcess> now;
  if (job_) {
    now = MembersOf(job_.Get(), record_.processes);
  } else {
    std::copy_if(record_.processes.begin(), record_.processes.end(), std::back_inserter(now), StillRuns);
  }
  if (now == record_.processes) return;
  record_.processes = std::move(now);
  Save();
}

void JobProgram::Finish() {
  ended_ = true;
  if (records_ != nullptr && records_->Writes()) {
    if (job_) MakeJobTemporary(job_.Get());
    records_->Remove(entryName_, record_.first);
  }
  job_.Reset();
  process_.Reset();
  record_.processes.clear();
}

void JobProgram::Save() {
  if (records_ != nullptr) records_->Write(entryName_, record_);
}

bool JobProgram::EndAll() {
  if (ended_) return true;
  if (job_) return ::TerminateJobObject(job_.Get(), kEndedExitCode) != FALSE;
  // Without a job only what the record names is the launch's: its
  // processes, and the first process while it runs.
  std::vector<LaunchProcess> named = record_.processes;
  if (std::find(named.begin(), named.end(), record_.first) == named.end()) named.push_back(record_.first);
  bool allTold = true;
  for (const LaunchProcess& process : named) {
    if (StillRuns(process) && !EndRecordedProcess(process, kEndedExitCode)) allTold = false;
  }
  return allTold;
}

std::vector<std::uint32_t> JobProgram::Processes() {
  std::vector<std::uint32_t> pids;
  if (ended_) return pids;
  if (job_) {
    for (const DWORD pid : ProcessIdsIn(job_.Get())) pids.push_back(pid);
    return pids;
  }
  for (const LaunchProcess& process : record_.processes) {
    if (StillRuns(process)) pids.push_back(process.pid);
  }
  return pids;
}

bool JobProgram::Holds(std::uint32_t pid) {
  if (ended_) return false;
  if (!job_) {
    return std::any_of(record_.processes.begin(), record_.processes.end(),
                       [pid](const LaunchProcess& process) { return process.pid == pid && StillRuns(process); });
  }
  // IsProcessInJob wants full query access under Wine, limited elsewhere.
  for (const QueryAccess access : {QueryAccess::Limited, QueryAccess::Full}) {
    const KernelHandle process = OpenProcessToQuery(pid, access);
    BOOL inJob = FALSE;
    if (process && ::IsProcessInJob(process.Get(), job_.Get(), &inJob) != FALSE) return inJob != FALSE;
  }
  return false;
}

}  // namespace platform::win32
