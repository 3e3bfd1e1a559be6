// The Linux published files: /run/vessik, root's and mode 0755; files
// written with O_NOFOLLOW beside their target and renamed over it.
#pragma once

#include "platform/published_files.h"

namespace platform::posix {

inline constexpr const char* kStatusFolder = "/run/vessik";

class PosixPublishedFiles final : public PublishedFiles {
 public:
  std::string StatusPath() override;
  std::string PrepareStatusFolder() override;
  std::string FolderChangeableByUsers(const std::string& filePath) override;
  std::string Replace(const std::string& path, const std::string& content) override;
  std::uint32_t PublisherPid() override;
};

}  // namespace platform::posix
