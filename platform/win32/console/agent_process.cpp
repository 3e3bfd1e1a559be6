#include "platform/win32/console/agent_process.h"

// After <windows.h>, whose types it uses.
#include <sddl.h>

#include "platform/win32/console/agent_security.h"
#include "platform/win32/console/console_token.h"
#include "platform/win32/console/user_process.h"
#include "platform/win32/processes/token_user.h"

namespace platform::win32 {
namespace {

// The exit code the agent is ended with.
constexpr UINT kEndedExitCode = 1;

// An unnamed job that ends what it holds when its last handle closes (the
// service's own end too), and that nothing started inside may leave.
KernelHandle AgentJob() {
  KernelHandle job(::CreateJobObjectA(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits) == FALSE) {
    job.Reset();
  }
  return job;
}

// The security descriptor `sddl` describes, owned; invalid, and `error`
// set, when it cannot be made (an empty text: the user had no SID).
LocalMemory DescriptorOf(const std::string& sddl, DWORD& error) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (sddl.empty()) {
    error = ERROR_INVALID_SID;
  } else if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                   nullptr) == FALSE) {
    error = ::GetLastError();
  }
  return LocalMemory(descriptor);
}

}  // namespace

std::unique_ptr<AgentProcess> AgentProcess::Start(HANDLE token, const std::string& agentPath,
                                                  const std::string& pipeName, const std::string& desktop,
                                                  DWORD& error) {
  KernelHandle job = AgentJob();
  if (!job) {
    error = ::GetLastError();
    return nullptr;
  }
  // The user may not debug or write the agent (agent_security.h): without
  // such descriptors it is not started.
  const std::string userSid = TokenUserSid(token);
  const LocalMemory processSecurity = DescriptorOf(AgentProcessSddl(userSid), error);
  const LocalMemory threadSecurity = DescriptorOf(AgentThreadSddl(userSid), error);
  if (!processSecurity || !threadSecurity) return nullptr;
  const std::string commandLine = "\"" + agentPath + "\" " + pipeName;
  SuspendedProcess created =
      CreateSuspendedAsUser(token, agentPath.c_str(), commandLine, nullptr, desktop,
                            static_cast<SECURITY_DESCRIPTOR*>(processSecurity.Get()),
                            static_cast<SECURITY_DESCRIPTOR*>(threadSecurity.Get()));
  if (!created.process) {
    error = created.error;
    return nullptr;
  }
  // An agent outside its job would outlive the service: it never runs so.
  if (::AssignProcessToJobObject(job.Get(), created.process.Get()) == FALSE) {
    error = ::GetLastError();
    ::TerminateProcess(created.process.Get(), kEndedExitCode);
    return nullptr;
  }
  DWORD session = SessionOf(token);
  ::ProcessIdToSessionId(created.pid, &session);
  ::ResumeThread(created.thread.Get());
  return std::unique_ptr<AgentProcess>(
      new AgentProcess(std::move(job), std::move(created.process), created.pid, session));
}

AgentProcess::AgentProcess(KernelHandle job, KernelHandle process, std::uint32_t pid, std::uint32_t session)
    : job_(std::move(job)), process_(std::move(process)), pid_(pid), session_(session) {}

AgentProcess::~AgentProcess() {
  // Closing the job's last handle would end it too; ending it first says
  // so plainly and does not wait for the handle to be the last.
  ::TerminateJobObject(job_.Get(), kEndedExitCode);
}

bool AgentProcess::Running() const { return ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }

}  // namespace platform::win32
