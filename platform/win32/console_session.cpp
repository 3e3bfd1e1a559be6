#include "platform/win32/console_session.h"

#include <windows.h>
// After <windows.h>, whose types they use.
#include <userenv.h>
#include <wtsapi32.h>

#include <vector>

#include "platform/win32/handles.h"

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

// The created process's handle, kept while the entry keeps what it started.
class CreatedProcess final : public StartedProgram {
 public:
  explicit CreatedProcess(HANDLE process) : process_(process) {}

 private:
  KernelHandle process_;
};

// The user's own environment (profile folders, TEMP); none when it cannot be
// built, so the new process inherits the service's.
EnvironmentBlock UserEnvironment(HANDLE token) {
  void* block = nullptr;
  if (::CreateEnvironmentBlock(&block, token, FALSE) == FALSE) return EnvironmentBlock();
  return EnvironmentBlock(block);
}

}  // namespace

std::unique_ptr<ConsoleUser> WinConsoleSession::QueryConsoleUser() {
  HANDLE token = nullptr;
  if (::WTSQueryUserToken(::WTSGetActiveConsoleSessionId(), &token) == FALSE) return nullptr;
  return std::make_unique<TokenUser>(token);
}

std::unique_ptr<StartedProgram> WinConsoleSession::Launch(const ConsoleUser& user,
                                                          const LaunchOptions& options) {
  // Only this object hands out console users, all of this kind.
  const HANDLE token = static_cast<const TokenUser&>(user).Token();
  STARTUPINFOA startup{};
  ::GetStartupInfoA(&startup);
  std::vector<char> desktop(std::begin(kInteractiveDesktop), std::end(kInteractiveDesktop));
  startup.lpDesktop = desktop.data();

  // CreateProcessAsUserA may write into the command line, so pass a copy.
  std::vector<char> commandLine(options.commandLine.begin(), options.commandLine.end());
  commandLine.push_back('\0');

  const EnvironmentBlock environment = UserEnvironment(token);
  const DWORD flags = environment ? CREATE_UNICODE_ENVIRONMENT : 0;
  const char* directory = options.workingDirectory ? options.workingDirectory->c_str() : nullptr;

  PROCESS_INFORMATION created{};
  if (::CreateProcessAsUserA(token, nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags,
                             environment.Get(), directory, &startup, &created) == FALSE) {
    return nullptr;
  }
  const KernelHandle thread(created.hThread);
  return std::make_unique<CreatedProcess>(created.hProcess);
}

}  // namespace platform::win32
