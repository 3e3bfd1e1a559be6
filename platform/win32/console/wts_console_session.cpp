#include "platform/win32/console/wts_console_session.h"

#include <windows.h>
// After <windows.h>, whose types they use.
#include <userenv.h>
#include <wtsapi32.h>

#include <vector>

#include "platform/win32/base/handles.h"
#include "platform/win32/base/system_text.h"
#include "platform/win32/console/entry_job.h"
#include "platform/win32/console/job_name.h"
#include "platform/win32/processes/token_user.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

// The desktop the console user sees; a service's own is invisible to them.
constexpr char kInteractiveDesktop[] = "winsta0\\default";

struct EnvironmentBlockTraits {
  using Type = void*;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type block) { return block != nullptr; }
  static void Close(Type block) { ::DestroyEnvironmentBlock(block); }
};
using EnvironmentBlock = ScopedHandle<EnvironmentBlockTraits>;

// The user's primary token, closed with the object.
class TokenUser final : public ConsoleUser {
 public:
  explicit TokenUser(HANDLE token) : token_(token) {}
  HANDLE Token() const { return token_.Get(); }

 private:
  KernelHandle token_;
};

// Puts the suspended process into the job, then lets it run: nothing it
// starts can escape the job, which allows no breakaway. A process that cannot
// join (a system that does not nest jobs) is followed on its own.
// `earlier`: what the job held before, left by an ended launch.
std::unique_ptr<StartedProgram> Run(const PROCESS_INFORMATION& created, KernelHandle job,
                                    std::vector<JobMember> earlier) {
  const KernelHandle thread(created.hThread);
  KernelHandle process(created.hProcess);
  if (job && ::AssignProcessToJobObject(job.Get(), process.Get()) == FALSE) job.Reset();
  ::ResumeThread(thread.Get());
  return std::make_unique<JobProgram>(std::move(job), std::move(process), std::move(earlier));
}

// The console session's user token, as both QueryConsoleUser and
// DescribeConsole ask for it; `session` and `error` say what was seen.
KernelHandle ConsoleToken(DWORD& session, DWORD& error) {
  session = ::WTSGetActiveConsoleSessionId();
  HANDLE token = nullptr;
  error = ::WTSQueryUserToken(session, &token) != FALSE ? ERROR_SUCCESS : ::GetLastError();
  return KernelHandle(token);
}

}  // namespace

WinConsoleSession::WinConsoleSession(EventLog& log, std::string logSource)
    : log_(log), logSource_(std::move(logSource)) {}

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
  STARTUPINFOA startup{};
  ::GetStartupInfoA(&startup);
  std::vector<char> desktop(std::begin(kInteractiveDesktop), std::end(kInteractiveDesktop));
  startup.lpDesktop = desktop.data();

  // CreateProcessAsUserA may write into the command line, so pass a copy.
  std::vector<char> commandLine(options.commandLine.begin(), options.commandLine.end());
  commandLine.push_back('\0');

  // Without the user's own environment the program inherits the service's.
  EnvironmentBlock environment;
  void* block = nullptr;
  if (::CreateEnvironmentBlock(&block, token, FALSE) != FALSE) {
    environment.Reset(block);
  } else {
    log_.ReportError(logSource_,
                     texts::UserEnvironmentNotBuilt(::GetLastError(), options.commandLine));
  }
  const DWORD flags = CREATE_SUSPENDED | (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
  const char* application = options.applicationName.empty() ? nullptr : options.applicationName.c_str();
  const char* directory = options.workingDirectory ? options.workingDirectory->c_str() : nullptr;

  bool existed = false;
  KernelHandle job = CreateEntryJob(JobName(options.entryName), &existed);
  std::vector<JobMember> earlier = existed ? MembersOf(job.Get()) : std::vector<JobMember>();
  PROCESS_INFORMATION created{};
  if (::CreateProcessAsUserA(token, application, commandLine.data(), nullptr, nullptr, FALSE, flags,
                             environment.Get(), directory, &startup, &created) == FALSE) {
    const DWORD error = ::GetLastError();
    return {nullptr, error, SystemText(error)};
  }
  return {Run(created, std::move(job), std::move(earlier)), 0, ""};
}

std::unique_ptr<StartedProgram> WinConsoleSession::FindStarted(const std::string& entryName) {
  KernelHandle job = OpenEntryJob(JobName(entryName));
  if (!job) return nullptr;
  auto started = std::make_unique<JobProgram>(std::move(job), KernelHandle());
  if (!started->Running()) return nullptr;
  return started;
}

}  // namespace platform::win32
