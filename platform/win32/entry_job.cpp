/*
 * Makes or opens a named job object for a watch entry and tells whether anything in it still runs.
 * A job found under the name is used only after its owner has been checked, because a name alone
 * does not show who made it. The running check asks the job first and falls back on the first
 * process's handle.
 */
#include "platform/win32/entry_job.h"

#include <aclapi.h>
#include <sddl.h>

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
  // The owner SID points into this descriptor, so the descriptor must live until both comparisons
  // are done.
  const LocalMemory owned(descriptor);
  return owner != nullptr && (::IsWellKnownSid(owner, WinLocalSystemSid) != FALSE ||
                              ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) != FALSE);
}

}  // namespace

KernelHandle CreateEntryJob(const std::string& name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(kJobSddl, SDDL_REVISION_1, &descriptor,
                                                             nullptr) == FALSE) {
    descriptor = nullptr;
  }
  const LocalMemory ownedDescriptor(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  KernelHandle job(::CreateJobObjectA(descriptor ? &attributes : nullptr, name.c_str()));
  // For a taken name the system opens the existing job and still returns a valid handle; only the
  // last error tells that from a new one, and the descriptor passed in is then ignored.
  if (job && ::GetLastError() == ERROR_ALREADY_EXISTS && !OwnedByTheService(job.Get())) {
    job.Reset(::CreateJobObjectA(nullptr, nullptr));
  }
  // Reached with no handle when the name could not be created or opened at all, for instance
  // because another kind of object has it.
  if (!job) job.Reset(::CreateJobObjectA(nullptr, nullptr));
  return job;
}

KernelHandle OpenEntryJob(const std::string& name) {
  KernelHandle job(::OpenJobObjectA(JOB_OBJECT_QUERY | READ_CONTROL, FALSE, name.c_str()));
  if (job && !OwnedByTheService(job.Get())) job.Reset();
  return job;
}

std::uint32_t JobProgram::FirstPid() const { return process_ ? ::GetProcessId(process_.Get()) : 0; }

bool JobProgram::Running() {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (job_ && ::QueryInformationJobObject(job_.Get(), JobObjectBasicAccountingInformation,
                                          &accounting, sizeof accounting, nullptr) != FALSE) {
    // If the first process has ended but two of its children run, the count is 2 and the launch
    // still runs.
    return accounting.ActiveProcesses > 0;
  }
  return process_ && ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

}  // namespace platform::win32
