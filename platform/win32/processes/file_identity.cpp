#include "platform/win32/processes/file_identity.h"

#include <windows.h>

#include "platform/win32/base/handles.h"

namespace platform::win32 {

std::optional<FileIdentity> IdentityOf(const std::wstring& path, ReparsePoints reparse) {
  if (path.empty()) return std::nullopt;
  // Backup semantics lets a folder open too; attributes are all we read, so
  // neither the file's access list nor another opener's sharing gets in the way.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (reparse == ReparsePoints::Own) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const KernelHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(file.Get(), &information) == FALSE) return std::nullopt;
  FileIdentity identity;
  identity.volumeSerial = information.dwVolumeSerialNumber;
  identity.fileIndex =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return identity;
}

}  // namespace platform::win32
