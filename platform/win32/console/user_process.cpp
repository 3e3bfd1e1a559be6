/*
 * Starts a process under a user's token and hands it back suspended, with its handles and errors
 * in one result. The desktop name, command line and environment block are prepared first, since
 * the creating call takes pointers to them. A missing environment is noted but does not stop the
 * creation, whereas a failed creation leaves both handles invalid.
 */
#include "platform/win32/console/user_process.h"

// After <windows.h>, whose types it uses.
#include <userenv.h>

#include <vector>

namespace platform::win32 {
namespace {

struct EnvironmentBlockTraits {
  using Type = void*;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type block) { return block != nullptr; }
  static void Close(Type block) { ::DestroyEnvironmentBlock(block); }
};
using EnvironmentBlock = ScopedHandle<EnvironmentBlockTraits>;

}  // namespace

SuspendedProcess CreateSuspendedAsUser(HANDLE token, const char* application, const std::string& commandLine,
                                       const char* directory, const std::string& desktop,
                                       SECURITY_DESCRIPTOR* processSecurity, SECURITY_DESCRIPTOR* threadSecurity) {
  SuspendedProcess made;
  STARTUPINFOA startup{};
  ::GetStartupInfoA(&startup);
  std::vector<char> desktopName(desktop.begin(), desktop.end());
  desktopName.push_back('\0');
  startup.lpDesktop = desktopName.data();

  // CreateProcessAsUserA may write into the command line, so pass a copy.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');

  EnvironmentBlock environment;
  void* block = nullptr;
  if (::CreateEnvironmentBlock(&block, token, FALSE) != FALSE) {
    environment.Reset(block);
  } else {
    made.environmentError = ::GetLastError();
  }
  // The block is Unicode although the creating call is the ANSI one, so the flag must go with it:
  // 0x4 | 0x400 = 0x404 with a block, 0x4 alone with none, when the null pointer passed makes the
  // process inherit the caller's environment.
  const DWORD flags = CREATE_SUSPENDED | (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
  SECURITY_ATTRIBUTES processAttributes{sizeof(SECURITY_ATTRIBUTES), processSecurity, FALSE};
  SECURITY_ATTRIBUTES threadAttributes{sizeof(SECURITY_ATTRIBUTES), threadSecurity, FALSE};
  PROCESS_INFORMATION created{};
  if (::CreateProcessAsUserA(token, application, line.data(), processSecurity ? &processAttributes : nullptr,
                             threadSecurity ? &threadAttributes : nullptr, FALSE, flags, environment.Get(),
                             directory, &startup, &created) == FALSE) {
    made.error = ::GetLastError();
    return made;
  }
  // The result owns both handles from here; the process does nothing until the caller resumes the
  // thread.
  made.process.Reset(created.hProcess);
  made.thread.Reset(created.hThread);
  made.pid = created.dwProcessId;
  return made;
}

}  // namespace platform::win32
