/*
 * Creates and opens the job of a single launch, lists and counts what it holds, and finds recorded
 * processes again. A process is identified by its id together with its creation time, because the
 * system reuses ids. The functions keep no state between calls: job handles come from the caller
 * or are opened by name, and recorded processes are opened afresh for each check.
 */
#include "platform/win32/follow/entry_job.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>

#include "platform/win32/processes/process_image.h"

namespace platform::win32 {
namespace {

// The job may be asked, changed and given processes by SYSTEM and
// Administrators only.
constexpr const char* kJobSddl = "O:SYD:P(A;;GA;;;SY)(A;;GA;;;BA)";
// PROCESS_QUERY_LIMITED_INFORMATION, which the XP headers in use lack.
constexpr DWORD kQueryLimitedInformation = 0x1000;

// True when SYSTEM or Administrators own the object.
bool OwnedByTheService(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const LocalMemory owned(descriptor);
  return owner != nullptr && (::IsWellKnownSid(owner, WinLocalSystemSid) != FALSE ||
                              ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) != FALSE);
}

// The process opened for queries: limited access first, full query access
// where the system does not know the limited kind (Windows XP).
KernelHandle OpenToAsk(DWORD pid) {
  KernelHandle process = OpenProcessToQuery(pid, QueryAccess::Limited);
  if (!process) process = OpenProcessToQuery(pid, QueryAccess::Full);
  return process;
}

}  // namespace

NamedJob CreateLaunchJob(const std::string& name) {
  const LocalMemory descriptor = [] {
    PSECURITY_DESCRIPTOR made = nullptr;
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(kJobSddl, SDDL_REVISION_1, &made, nullptr) == FALSE) {
      made = nullptr;
    }
    return LocalMemory(made);
  }();
  return CreateNamedJob(name, descriptor.Get());
}

KernelHandle OpenLaunchJob(const std::string& name) {
  // A launch that runs without a named job is recorded with an empty name, so there is nothing to
  // open.
  if (name.empty()) return KernelHandle();
  // Each right serves a later step: query for counting and listing, terminate for ending the
  // launch, READ_CONTROL for the owner check below, DELETE for making the job temporary.
  KernelHandle job = OpenNamedJob(name, JOB_OBJECT_QUERY | JOB_OBJECT_TERMINATE | READ_CONTROL | DELETE);
  if (job && !OwnedByTheService(job.Get())) job.Reset();
  return job;
}

std::vector<DWORD> ProcessIdsIn(HANDLE job) {
  // The room grows through 64, 256, 1024, 4096, 16384 and 65536 ids. A job with 100 processes
  // fails the first try and fits the second; one that outgrows the last gives an empty list, just
  // like a job that cannot be asked.
  for (DWORD room = 64; room <= 65536; room *= 4) {
    // The two DWORD counts ahead of the ids fill two elements on 32-bit and one on 64-bit, so two
    // extra elements leave space for at least `room` ids. ULONG_PTR elements also give the list
    // its alignment.
    std::vector<ULONG_PTR> buffer(room + 2);
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(ULONG_PTR));
    const BOOL listed = ::QueryInformationJobObject(job, JobObjectBasicProcessIdList, list, bytes, nullptr);
    if (listed != FALSE && list->NumberOfProcessIdsInList == list->NumberOfAssignedProcesses) {
      return std::vector<DWORD>(list->ProcessIdList, list->ProcessIdList + list->NumberOfProcessIdsInList);
    }
    // Too little room: the call fails, or lists only part.
    if (listed == FALSE && ::GetLastError() != ERROR_MORE_DATA) break;
  }
  return {};
}

std::vector<LaunchProcess> MembersOf(HANDLE job, const std::vector<LaunchProcess>& known) {
  std::vector<LaunchProcess> members;
  for (const DWORD pid : ProcessIdsIn(job)) {
    const auto seen = std::find_if(known.begin(), known.end(),
                                   [pid](const LaunchProcess& process) { return process.pid == pid; });
    if (seen != known.end()) {
      members.push_back(*seen);
      continue;
    }
    const KernelHandle process = OpenToAsk(pid);
    // A process that ended since the listing, or that refuses to be opened, is left out, so the
    // result can be shorter than the job's own count.
    if (process) members.push_back({pid, CreationTime(process.Get())});
  }
  return members;
}

DWORD ActiveProcesses(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                  sizeof accounting, nullptr) == FALSE) {
    return 0;
  }
  return accounting.ActiveProcesses;
}

std::uint64_t CreationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (::GetProcessTimes(process, &created, &exited, &kernel, &user) == FALSE) return 0;
  // The high half must be widened before the shift, as shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

KernelHandle OpenRecordedProcess(const LaunchProcess& recorded) {
  if (recorded.pid == 0) return KernelHandle();
  // Limited query access is Vista's; Windows XP knows only the full kind.
  KernelHandle process(::OpenProcess(SYNCHRONIZE | kQueryLimitedInformation, FALSE, recorded.pid));
  if (!process) process.Reset(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, recorded.pid));
  // The open handle keeps the id from being reused during these checks. If 1000 was recorded and
  // the id now belongs to a process created at 2000, it is refused. The wait is needed too, since
  // an ended process can still be opened while someone holds a handle to it.
  if (!process || CreationTime(process.Get()) != recorded.created ||
      ::WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) {
    return KernelHandle();
  }
  return process;
}

bool StillRuns(const LaunchProcess& recorded) { return static_cast<bool>(OpenRecordedProcess(recorded)); }

// False covers a process that had already ended as well as one that could not be ended, so a
// caller who must tell them apart asks StillRuns first, as JobProgram::EndAll does.
bool EndRecordedProcess(const LaunchProcess& recorded, UINT exitCode) {
  if (recorded.pid == 0) return false;
  constexpr DWORD kEnd = PROCESS_TERMINATE | SYNCHRONIZE;
  KernelHandle process(::OpenProcess(kEnd | kQueryLimitedInformation, FALSE, recorded.pid));
  if (!process) process.Reset(::OpenProcess(kEnd | PROCESS_QUERY_INFORMATION, FALSE, recorded.pid));
  if (!process || CreationTime(process.Get()) != recorded.created ||
      ::WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) {
    return false;
  }
  // Termination is only started here; the process may still exist for a moment after the call
  // returns.
  return ::TerminateProcess(process.Get(), exitCode) != FALSE;
}

void ReleaseRecordedJobs(const std::vector<LaunchRecord>& records) {
  for (const LaunchRecord& record : records) {
    const KernelHandle job = OpenLaunchJob(record.job);
    if (job) MakeJobTemporary(job.Get());
  }
}

}  // namespace platform::win32
