#include "platform/win32/service_host/program_data_published_files.h"

#include <windows.h>

#include "platform/service_names.h"
#include "platform/win32/base/handles.h"
#include "platform/win32/base/parent_folder.h"
#include "platform/win32/base/replaced_file.h"
#include "platform/win32/trust/config_folder.h"
#include "platform/win32/trust/path_trust.h"
#include "platform/win32/trust/trust_finding.h"
#include "texts/service_texts.h"

namespace platform::win32 {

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
  return ReplaceFileContent(path, content);
}

std::uint32_t WinPublishedFiles::PublisherPid() { return ::GetCurrentProcessId(); }

}  // namespace platform::win32
