#include "platform/win32/processes/token_process_owners.h"

#include <windows.h>

#include "platform/win32/base/handles.h"
#include "platform/win32/processes/token_user.h"

namespace platform::win32 {
namespace {

// Windows XP knows only the full query right; later systems give the
// limited one to more callers.
constexpr DWORD kQueryLimitedInformation = 0x1000;

KernelHandle OpenForQuery(DWORD pid) {
  KernelHandle process(::OpenProcess(kQueryLimitedInformation, FALSE, pid));
  if (!process) process.Reset(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
  return process;
}

}  // namespace

ProcessOwner WinProcessOwners::Of(std::uint32_t pid) {
  ProcessOwner owner;
  DWORD session = 0;
  if (::ProcessIdToSessionId(pid, &session) != FALSE) owner.session = std::to_string(session);
  const KernelHandle process = OpenForQuery(pid);
  if (!process) return owner;
  HANDLE token = nullptr;
  if (::OpenProcessToken(process.Get(), TOKEN_QUERY, &token) == FALSE) return owner;
  const KernelHandle ownedToken(token);
  owner.user = TokenUserName(ownedToken.Get());
  return owner;
}

}  // namespace platform::win32
