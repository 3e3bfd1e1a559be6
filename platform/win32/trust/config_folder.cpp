#include "platform/win32/trust/config_folder.h"

#include <windows.h>

#include <sddl.h>

#include "platform/win32/trust/opened_trust.h"
#include "platform/win32/trust/trust_text.h"

namespace platform::win32 {

namespace {

std::string Failed(const std::string& folder, DWORD error) {
  return "The folder \"" + folder + "\" could not be made safe (error " + std::to_string(error) +
         "). As an administrator, run: " + FixCommand(folder, TrustedObject::Folder, true, {});
}

std::string IsLink(const std::string& folder) {
  return "The folder \"" + folder + "\" is a junction or symbolic link, which may lead "
         "anywhere, and was not made safe. As an administrator, put a real folder in its "
         "place (what the link leads to stays): " + ReparseFix(folder, TrustedObject::Folder);
}

// The folder itself, not what a link there leads to, with the rights to
// change its owner and access list.
KernelHandle OpenFolder(const std::string& folder, DWORD& error) {
  KernelHandle object(::CreateFileA(
      folder.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  error = object ? ERROR_SUCCESS : ::GetLastError();
  return object;
}

bool IsFolder(HANDLE object) {
  BY_HANDLE_FILE_INFORMATION facts{};
  return ::GetFileInformationByHandle(object, &facts) != FALSE &&
         (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

LocalMemory ConfigurationFolderDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(
          kConfigurationFolderSddl, SDDL_REVISION_1, &descriptor, nullptr) == FALSE) {
    return LocalMemory();
  }
  return LocalMemory(descriptor);
}

std::string SecureConfigurationFolder(const std::string& folder) {
  if (::CreateDirectoryA(folder.c_str(), nullptr) == FALSE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return Failed(folder, error);
  }
  DWORD error = ERROR_SUCCESS;
  const KernelHandle object = OpenFolder(folder, error);
  if (!object) return Failed(folder, error);
  if (IsReparsePoint(object.Get(), folder)) return IsLink(folder);
  if (!IsFolder(object.Get())) return Failed(folder, ERROR_DIRECTORY);
  const LocalMemory descriptor = ConfigurationFolderDescriptor();
  if (!descriptor) return Failed(folder, ::GetLastError());
  // Not SetSecurityInfo or SetNamedSecurityInfo: those pass the inheritable
  // entries on to what the folder already holds, and so would make a file
  // planted there before the install look as safe as a new one.
  constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (::SetKernelObjectSecurity(object.Get(), kParts, descriptor.Get()) == FALSE) {
    return Failed(folder, ::GetLastError());
  }
  return std::string();
}

std::string SecureConfigurationFolderStep() {
  return SecureConfigurationFolder(kConfigurationFolder);
}

}  // namespace platform::win32
