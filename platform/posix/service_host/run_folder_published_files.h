// The Linux published files: /run/vessik, root's and mode 0755; files
// written through a descriptor of their folder (publishing_folder.h), beside
// their target with O_EXCL|O_NOFOLLOW, synced and renamed over it.
#pragma once

#include <sys/types.h>

#include "platform/published_files.h"

namespace platform::posix {

inline constexpr const char* kStatusFolder = "/run/vessik";

class PosixPublishedFiles final : public PublishedFiles {
 public:
  // `firstLoginUid`: accounts below it are the system's (login_accounts.h).
  explicit PosixPublishedFiles(uid_t firstLoginUid);
  std::string StatusPath() override;
  std::string PrepareStatusFolder() override;
  std::string FolderChangeableByUsers(const std::string& filePath) override;
  std::string Replace(const std::string& path, const std::string& content) override;
  FileAtPath Peek(const std::string& path, std::size_t headBytes) override;
  bool InFolderOf(const std::string& path, const std::string& file) override;
  std::uint32_t PublisherPid() override;

 private:
  uid_t firstLoginUid_;
};

}  // namespace platform::posix
