// The Windows published files: a folder under the common application data
// (C:\ProgramData\Vessik) kept as the service's own (own_data_folder.h);
// files written beside their target and moved over it with MoveFileEx.
#pragma once

#include "platform/published_files.h"
#include "platform/win32/trust/opened_trust.h"

namespace platform::win32 {

class WinPublishedFiles final : public PublishedFiles {
 public:
  // `folderSecurity` reads the status folder's owner and access list: the
  // system's, but for a test build where Wine's owners stand in.
  explicit WinPublishedFiles(SecurityReader folderSecurity = &ReadSecurity) : folderSecurity_(folderSecurity) {}

  std::string StatusPath() override;
  std::string PrepareStatusFolder() override;
  std::string FolderChangeableByUsers(const std::string& filePath) override;
  std::string Replace(const std::string& path, const std::string& content) override;
  FileAtPath Peek(const std::string& path, std::size_t headBytes) override;
  bool InFolderOf(const std::string& path, const std::string& file) override;
  std::uint32_t PublisherPid() override;

 private:
  SecurityReader folderSecurity_;
};

}  // namespace platform::win32
