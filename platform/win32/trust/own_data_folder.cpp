#include "platform/win32/trust/own_data_folder.h"

#include <windows.h>

#include <optional>

#include "platform/win32/base/random_hex.h"
#include "platform/win32/trust/config_folder.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

// Created with the descriptor at once: no moment in which it has another.
bool MakeFolder(const std::string& folder, const LocalMemory& descriptor) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  return ::CreateDirectoryA(folder.c_str(), &attributes) != FALSE;
}

// Whether what is at `folder` is a folder only the system can change.
bool IsOwnFolder(const std::string& folder, SecurityReader readSecurity) {
  const CheckedObject found = OpenChecked(folder, TrustedObject::Folder, readSecurity);
  return found.finding.Trusted() && found.object && IsFolder(found.object.Get());
}

}  // namespace

std::string PrepareOwnFolder(const std::string& folder, SecurityReader readSecurity) {
  const LocalMemory descriptor = ConfigurationFolderDescriptor();
  if (!descriptor) return texts::FolderNotMadeSafe(folder, ::GetLastError());
  if (MakeFolder(folder, descriptor)) return std::string();
  const DWORD error = ::GetLastError();
  if (error != ERROR_ALREADY_EXISTS) return texts::FolderNotMadeSafe(folder, error);
  if (IsOwnFolder(folder, readSecurity)) return std::string();
  const std::optional<std::string> random = RandomHex();
  if (!random) return texts::FolderNotMadeSafe(folder, ::GetLastError());
  // Renames a junction or link itself, never what it leads to.
  const std::string aside = folder + ".moved-aside." + *random;
  if (::MoveFileExA(folder.c_str(), aside.c_str(), 0) == FALSE) {
    return texts::FolderNotMadeSafe(folder, ::GetLastError());
  }
  if (!MakeFolder(folder, descriptor)) return texts::FolderNotMadeSafe(folder, ::GetLastError());
  return std::string();
}

}  // namespace platform::win32
