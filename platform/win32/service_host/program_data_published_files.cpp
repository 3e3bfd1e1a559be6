#include "platform/win32/service_host/program_data_published_files.h"

#include <windows.h>

#include "platform/win32/base/handles.h"
#include "platform/win32/base/replaced_file.h"
#include "platform/win32/trust/config_folder.h"
#include "platform/win32/trust/path_trust.h"
#include "platform/win32/trust/trust_finding.h"
#include "texts/service_texts.h"

namespace platform::win32 {
namespace {


std::string FolderOf(const std::string& filePath) {
  const std::string::size_type cut = filePath.find_last_of('\\');
  if (cut == std::string::npos) return std::string();
  return filePath.substr(0, cut == 2 ? 3 : cut);  // "C:\\" keeps its backslash
}

}  // namespace

std::string WinPublishedFiles::StatusPath() { return ProgramDataFolder() + "\\status.json"; }

std::string WinPublishedFiles::PrepareStatusFolder() { return SecureConfigurationFolder(ProgramDataFolder()); }

// The folder itself (a user who may add files there could put a link in the
// file's place) and every folder above it.
std::string WinPublishedFiles::FolderChangeableByUsers(const std::string& filePath) {
  std::string folder = FolderOf(filePath);
  if (folder.size() < 3 || folder[1] != ':') return texts::PublishedPathNotFull(filePath);
  TrustFinding finding = CheckPathTrust(folder, TrustedObject::Folder);
  while (finding.Trusted() && folder.size() > 3) {
    folder = FolderOf(folder);
    finding = CheckPathTrust(folder, TrustedObject::ParentFolder);
  }
  return texts::TrustFindingText(finding);
}

std::string WinPublishedFiles::Replace(const std::string& path, const std::string& content) {
  return ReplaceFileContent(path, content);
}

std::uint32_t WinPublishedFiles::PublisherPid() { return ::GetCurrentProcessId(); }

}  // namespace platform::win32
