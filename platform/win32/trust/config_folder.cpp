#include "platform/win32/trust/config_folder.h"

#include <windows.h>

#include <sddl.h>
#include <shlobj.h>

#include "platform/win32/trust/opened_trust.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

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

// The service's own folder in the common application data folder.
constexpr char kOwnDataFolder[] = "\\Vessik";

}  // namespace

// The common application data folder (C:\ProgramData) plus "\Vessik".
std::string ProgramDataFolder() {
  char base[MAX_PATH] = {};
  if (::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base) != S_OK) {
    return std::string("C:\\ProgramData") + kOwnDataFolder;
  }
  return std::string(base) + kOwnDataFolder;
}

LocalMemory DescriptorFromSddl(const char* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr) ==
      FALSE) {
    return LocalMemory();
  }
  return LocalMemory(descriptor);
}

LocalMemory ConfigurationFolderDescriptor() { return DescriptorFromSddl(kConfigurationFolderSddl); }

std::string SecureConfigurationFolder(const std::string& folder) {
  if (::CreateDirectoryA(folder.c_str(), nullptr) == FALSE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return texts::FolderNotMadeSafe(folder, error);
  }
  DWORD error = ERROR_SUCCESS;
  const KernelHandle object = OpenFolder(folder, error);
  if (!object) return texts::FolderNotMadeSafe(folder, error);
  if (IsReparsePoint(object.Get(), folder)) return texts::FolderIsLink(folder);
  if (!IsFolder(object.Get())) return texts::FolderNotMadeSafe(folder, ERROR_DIRECTORY);
  const LocalMemory descriptor = ConfigurationFolderDescriptor();
  if (!descriptor) return texts::FolderNotMadeSafe(folder, ::GetLastError());
  // Not SetSecurityInfo or SetNamedSecurityInfo: those pass the inheritable
  // entries on to what the folder already holds, and so would make a file
  // planted there before the install look as safe as a new one.
  constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (::SetKernelObjectSecurity(object.Get(), kParts, descriptor.Get()) == FALSE) {
    return texts::FolderNotMadeSafe(folder, ::GetLastError());
  }
  return std::string();
}

std::string SecureConfigurationFolderStep() {
  return SecureConfigurationFolder(kConfigurationFolder);
}

}  // namespace platform::win32
