/*
 * Turns the user of a token into text. The token's record is first read into a buffer, then its
 * SID is either formatted directly or looked up as an account name, with the SID text as fallback.
 * A process handle takes the same route once its token is opened.
 */
#include "platform/win32/processes/token_user.h"

#include <sddl.h>

#include <vector>

#include "platform/win32/base/handles.h"

namespace platform::win32 {
namespace {

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (::ConvertSidToStringSidA(sid, &text) == FALSE) return {};
  // The system allocated this text; the returned string is copied from it before `owned` goes out
  // of scope.
  const LocalMemory owned(text);
  return text;
}

// The token's TOKEN_USER, aligned for the SID pointer inside; empty when it
// cannot be read.
std::vector<ULONG_PTR> TokenUserBuffer(HANDLE token) {
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0 || size > 64 * 1024) return {};
  // Rounds up to whole pointer-sized elements: 44 bytes with 8-byte pointers give 44 / 8 + 1 = 6
  // elements, 48 bytes.
  std::vector<ULONG_PTR> buffer(size / sizeof(ULONG_PTR) + 1);
  if (::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) == FALSE) return {};
  return buffer;
}

}  // namespace

std::string TokenUserSid(HANDLE token) {
  const std::vector<ULONG_PTR> buffer = TokenUserBuffer(token);
  if (buffer.empty()) return {};
  return SidText(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

std::string ProcessUserSid(HANDLE process) {
  HANDLE token = nullptr;
  if (::OpenProcessToken(process, TOKEN_QUERY, &token) == FALSE) return {};
  const KernelHandle owned(token);
  return TokenUserSid(owned.Get());
}

std::string TokenUserName(HANDLE token) {
  const std::vector<ULONG_PTR> buffer = TokenUserBuffer(token);
  if (buffer.empty()) return {};
  // The SID lies inside `buffer`, which must outlive every use of it.
  const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  char name[256] = {};
  char domain[256] = {};
  DWORD nameSize = sizeof name;
  DWORD domainSize = sizeof domain;
  SID_NAME_USE use{};
  if (::LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use) == FALSE) {
    return SidText(sid);
  }
  return domainSize > 0 ? std::string(domain) + "\\" + name : std::string(name);
}

}  // namespace platform::win32
