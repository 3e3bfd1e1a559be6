#include "platform/win32/processes/token_user.h"

#include <sddl.h>

#include <vector>

#include "platform/win32/base/handles.h"

namespace platform::win32 {
namespace {

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (::ConvertSidToStringSidA(sid, &text) == FALSE) return {};
  const LocalMemory owned(text);
  return text;
}

}  // namespace

std::string TokenUserName(HANDLE token) {
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) == FALSE) return {};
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
