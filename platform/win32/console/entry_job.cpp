#include "platform/win32/console/entry_job.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>

#include "platform/win32/processes/process_image.h"

namespace platform::win32 {
namespace {

// The job may be asked, changed and given processes by SYSTEM and
// Administrators only.
constexpr const char* kJobSddl = "O:SYD:P(A;;GA;;;SY)(A;;GA;;;BA)";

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

// The process's creation time; 0 when it cannot be asked.
std::uint64_t CreationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (::GetProcessTimes(process, &created, &exited, &kernel, &user) == FALSE) return 0;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The process opened for queries: limited access first, full query access
// where the system does not know the limited kind (Windows XP).
KernelHandle OpenToAsk(DWORD pid) {
  KernelHandle process = OpenProcessToQuery(pid, QueryAccess::Limited);
  if (!process) process = OpenProcessToQuery(pid, QueryAccess::Full);
  return process;
}

// The ids of the processes the job holds now.
std::vector<DWORD> ProcessIdsIn(HANDLE job) {
  for (DWORD room = 64; room <= 65536; room *= 4) {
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

// How many processes the job holds now; 0 when it cannot be asked.
DWORD ActiveProcesses(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                  sizeof accounting, nullptr) == FALSE) {
    return 0;
  }
  return accounting.ActiveProcesses;
}

}  // namespace

KernelHandle CreateEntryJob(const std::string& name, bool* existed) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(kJobSddl, SDDL_REVISION_1, &descriptor,
                                                             nullptr) == FALSE) {
    descriptor = nullptr;
  }
  const LocalMemory ownedDescriptor(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  KernelHandle job(::CreateJobObjectA(descriptor ? &attributes : nullptr, name.c_str()));
  bool found = job && ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (found && !OwnedByTheService(job.Get())) {
    found = false;
    job.Reset(::CreateJobObjectA(nullptr, nullptr));
  }
  if (!job) job.Reset(::CreateJobObjectA(nullptr, nullptr));
  if (existed != nullptr) *existed = found;
  return job;
}

KernelHandle OpenEntryJob(const std::string& name) {
  KernelHandle job(::OpenJobObjectA(JOB_OBJECT_QUERY | READ_CONTROL, FALSE, name.c_str()));
  if (job && !OwnedByTheService(job.Get())) job.Reset();
  return job;
}

std::vector<JobMember> MembersOf(HANDLE job) {
  std::vector<JobMember> members;
  for (const DWORD pid : ProcessIdsIn(job)) {
    const KernelHandle process = OpenToAsk(pid);
    if (process) members.push_back({pid, CreationTime(process.Get())});
  }
  return members;
}

LaunchEnd JobProgram::End() const { return {}; }

std::uint32_t JobProgram::FirstPid() const { return process_ ? ::GetProcessId(process_.Get()) : 0; }

bool JobProgram::FirstProcessRuns() const {
  return process_ && ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

bool JobProgram::Running() {
  if (!process_) return job_ && HoldsOwnProcess();
  if (FirstProcessRuns()) return true;
  DWORD exitCode = 1;
  if (::GetExitCodeProcess(process_.Get(), &exitCode) == FALSE || exitCode != 0) return false;
  return job_ && HoldsOwnProcess();
}

bool JobProgram::Holds(std::uint32_t pid) {
  if (!job_) return pid == FirstPid() && FirstProcessRuns();
  // IsProcessInJob wants full query access under Wine, limited elsewhere.
  for (const QueryAccess access : {QueryAccess::Limited, QueryAccess::Full}) {
    const KernelHandle process = OpenProcessToQuery(pid, access);
    BOOL inJob = FALSE;
    if (process && ::IsProcessInJob(process.Get(), job_.Get(), &inJob) != FALSE) {
      return inJob != FALSE && !IsEarlier(pid, process.Get());
    }
  }
  return false;
}

// The count alone answers unless processes of an earlier launch are about.
bool JobProgram::HoldsOwnProcess() {
  if (ActiveProcesses(job_.Get()) == 0) return false;
  if (earlier_.empty()) return true;
  for (const DWORD pid : ProcessIdsIn(job_.Get())) {
    const bool earlierId = std::any_of(earlier_.begin(), earlier_.end(),
                                       [&](const JobMember& member) { return member.pid == pid; });
    if (!earlierId) return true;
    // The id may have been given to a new process of this launch since.
    const KernelHandle process = OpenToAsk(pid);
    if (process && !IsEarlier(pid, process.Get())) return true;
  }
  return false;
}

bool JobProgram::IsEarlier(DWORD pid, HANDLE process) const {
  return std::any_of(earlier_.begin(), earlier_.end(), [&](const JobMember& member) {
    return member.pid == pid && member.created == CreationTime(process);
  });
}

}  // namespace platform::win32
