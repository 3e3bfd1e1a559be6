// Our INI reader on Linux: the shared reader (platform/ini_reader.h) over an
// open descriptor.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_reader.h"
#include "platform/profile.h"
#include "scoped_fd.h"

namespace platform::posix {

// The shared reader's rules: sections in file order, names and keys without
// regard to ASCII letter case, the 16,384-byte section list and the
// 2,047-character values of the Windows profile functions.
class IniFile final : public ProfileReader {
 public:
  // Takes the open file; an invalid descriptor reads as an empty file.
  explicit IniFile(ScopedFd file);

  std::vector<std::string> ReadSections() override { return reader_.ReadSections(); }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) override {
    return reader_.ReadString(section, key, defaultValue);
  }
  std::optional<ProfileValue> ReadValue(const std::string& section,
                                        const std::string& key) override {
    return reader_.ReadValue(section, key);
  }

 private:
  IniReader reader_;
};

// Opens `path` as an INI file; a missing, unreadable or non-regular file
// reads as an empty one.
std::unique_ptr<ProfileReader> OpenIniFile(const std::string& path);

}  // namespace platform::posix
