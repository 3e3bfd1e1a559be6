#include "platform/win32/service_host/program_data_published_files.h"

#include <windows.h>

#include <shlobj.h>

#include "platform/service_names.h"
#include "platform/win32/base/handles.h"
#include "platform/win32/base/parent_folder.h"
#include "platform/win32/trust/config_folder.h"
#include "platform/win32/trust/path_trust.h"
#include "platform/win32/trust/trust_finding.h"
#include "texts/service_texts.h"

namespace platform::win32 {
namespace {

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

std::string WinPublishedFiles::StatusPath() { return ProgramDataFolder() + "\\" + kStatusFileName; }

std::string WinPublishedFiles::PrepareStatusFolder() { return SecureConfigurationFolder(ProgramDataFolder()); }

// The folder itself (a user who may add files there could put a link in the
// file's place) and every folder above it.
std::string WinPublishedFiles::FolderChangeableByUsers(const std::string& filePath) {
  const std::string folder = ParentFolder(filePath);
  if (folder.size() < 3 || folder[1] != ':') return texts::PublishedPathNotFull(filePath);
  return texts::TrustFindingText(CheckFolderAndAbove(folder));
}

std::string WinPublishedFiles::Replace(const std::string& path, const std::string& content) {
  const std::string fresh = path + ".new";
  // A leftover of an interrupted write; DeleteFile removes a link, never its target.
  ::DeleteFileA(fresh.c_str());
  KernelHandle file(::CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return texts::PublishedFileFailed(FileAction::Created, fresh, texts::ErrorNumber(::GetLastError()));
  DWORD written = 0;
  const BOOL wrote = ::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  if (wrote == FALSE || written != content.size() || ::FlushFileBuffers(file.Get()) == FALSE) {
    const DWORD error = ::GetLastError();
    file.Reset();
    ::DeleteFileA(fresh.c_str());
    return texts::PublishedFileFailed(FileAction::Written, fresh, texts::ErrorNumber(error));
  }
  file.Reset();
  // Replaces whatever is at `path`, a link included, without following it.
  if (::MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
    const DWORD error = ::GetLastError();
    ::DeleteFileA(fresh.c_str());
    return texts::PublishedFileFailed(FileAction::MovedOver, path, texts::ErrorNumber(error));
  }
  return std::string();
}

std::uint32_t WinPublishedFiles::PublisherPid() { return ::GetCurrentProcessId(); }

}  // namespace platform::win32
