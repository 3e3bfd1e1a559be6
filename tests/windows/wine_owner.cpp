/*
 * Reads an object's security descriptor, writes it out as SDDL text, swaps one account's SID for
 * BA, and parses the text back into a descriptor. The opener hands this reader to the profile's
 * trust check, which therefore judges the renamed descriptor.
 */
#include "wine_owner.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "platform/win32/trust/opened_trust.h"
#include "platform/win32/trust/trusted_profile.h"

namespace wine_owner {
namespace {

using platform::win32::LocalMemory;

std::string Sddl(PSECURITY_DESCRIPTOR descriptor) {
  char* text = nullptr;
  // Only the owner and the access list are written out, so a descriptor rebuilt from this text has
  // no group or audit entries.
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          &text, nullptr) == FALSE) {
    return {};
  }
  const LocalMemory owned(text);
  return text;
}

// The account Wine gives the host user's files: the owner of its own
// Windows folder.
std::string WineFileOwner() {
  char folder[MAX_PATH] = {};
  ::GetWindowsDirectoryA(folder, MAX_PATH);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PSID owner = nullptr;
  if (::GetNamedSecurityInfoA(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  // The owner SID points into this descriptor, which must stay allocated until the SID has been
  // turned into text.
  const LocalMemory ownedDescriptor(descriptor);
  char* text = nullptr;
  if (::ConvertSidToStringSidA(owner, &text) == FALSE) return {};
  const LocalMemory ownedText(text);
  return text;
}

}  // namespace

LocalMemory ReadAsAdministrators(HANDLE object, DWORD& error) {
  // Looked up once per process; an empty result is kept too, and descriptors then pass through
  // unchanged.
  static const std::string wineOwner = WineFileOwner();
  LocalMemory real = platform::win32::ReadSecurity(object, error);
  if (!real || wineOwner.empty()) return real;
  std::string sddl = Sddl(real.Get());
  // With owner S-1-5-21-1-2-3-1000, "O:S-1-5-21-1-2-3-1000D:(A;;FA;;;S-1-5-21-1-2-3-1000)" becomes
  // "O:BAD:(A;;FA;;;BA)".
  for (std::size_t at = sddl.find(wineOwner); at != std::string::npos;
       at = sddl.find(wineOwner, at)) {
    sddl.replace(at, wineOwner.size(), "BA");
  }
  PSECURITY_DESCRIPTOR renamed = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                             &renamed, nullptr) == FALSE) {
    error = ::GetLastError();
    return LocalMemory();
  }
  return LocalMemory(renamed);
}

platform::OpenedProfile OpenAsAdministrators(const std::string& path) {
  return platform::win32::OpenTrustedProfileWith(path, &ReadAsAdministrators);
}

}  // namespace wine_owner
