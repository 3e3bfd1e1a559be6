// The Windows published files: a folder under the common application data
// (C:\ProgramData\Vessik) secured like the configuration's; files written
// beside their target and moved over it with MoveFileEx.
#pragma once

#include "platform/published_files.h"

namespace platform::win32 {

class WinPublishedFiles final : public PublishedFiles {
 public:
  std::string StatusPath() override;
  std::string PrepareStatusFolder() override;
  std::string FolderChangeableByUsers(const std::string& filePath) override;
  std::string Replace(const std::string& path, const std::string& content) override;
  bool InFolderOf(const std::string& path, const std::string& file) override;
  std::uint32_t PublisherPid() override;
};

}  // namespace platform::win32
