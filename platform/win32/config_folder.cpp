/*
 * Gives the configuration folder the owner and access list that the header holds as text. The text
 * is parsed into a descriptor, both parts are looked up in it, and one call sets them on the
 * folder. The install step turns a failure into a message for the operator.
 */
#include "platform/win32/config_folder.h"

#include <aclapi.h>
#include <sddl.h>

#include "platform/win32/config_trust.h"

namespace platform::win32 {

LocalMemory ConfigurationFolderDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(
          kConfigurationFolderSddl, SDDL_REVISION_1, &descriptor, nullptr) == FALSE) {
    return LocalMemory();
  }
  return LocalMemory(descriptor);
}

DWORD SecureConfigurationFolder(const std::string& folder) {
  if (::CreateDirectoryA(folder.c_str(), nullptr) == FALSE &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return ::GetLastError();
  }
  const LocalMemory descriptor = ConfigurationFolderDescriptor();
  // An empty owner closes nothing, so the error code of the failed conversion still stands.
  if (!descriptor) return ::GetLastError();
  // Both will point into the descriptor's memory, so descriptor must live until the folder has
  // been changed.
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  if (::GetSecurityDescriptorOwner(descriptor.Get(), &owner, &defaulted) == FALSE ||
      ::GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted) == FALSE) {
    return ::GetLastError();
  }
  // SetNamedSecurityInfo passes the inheritable entries on to what the folder
  // already holds, so a configuration file placed earlier is covered too.
  std::string name = folder;  // the call takes a non-const name
  return ::SetNamedSecurityInfoA(
      name.data(), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      owner, nullptr, dacl, nullptr);
}

std::string SecureConfigurationFolderStep() {
  const DWORD error = SecureConfigurationFolder(kConfigurationFolder);
  if (error == ERROR_SUCCESS) return std::string();
  const std::string folder = std::string("\"") + kConfigurationFolder + "\"";
  // The command names Administrators by SID because the group's name varies with the system's
  // language.
  return "The folder " + folder + " could not be made safe (error " + std::to_string(error) +
         "). As an administrator, run: icacls " + folder + " /setowner *S-1-5-32-544 && " +
         SafeAclCommand(kConfigurationFolder, TrustedObject::Folder);
}

}  // namespace platform::win32
