// Our INI reader on Linux: the shared reader (platform/ini_reader.h) over an
// open descriptor. A file saved as UTF-16 with its mark is read converted to
// UTF-8, and the mark of a UTF-8 file is skipped (profile_text.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_reader.h"
#include "platform/posix/base/scoped_fd.h"
#include "platform/profile.h"

namespace platform::posix {

// The shared reader's rules: sections in file order, names and keys without
// regard to ASCII letter case, the 16,384-byte section list and the
// 2,047-character values of the Windows profile functions.
class IniFile final : public ProfileReader {
 public:
  // Takes the open file; an invalid descriptor, and a UTF-16 file that
  // cannot be converted, read as an empty file.
  explicit IniFile(ScopedFd file);
  // Reads text already decoded; null reads as an empty file.
  explicit IniFile(std::unique_ptr<ByteSource> text);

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

// The configuration open as `file` (found at `path`): a UTF-16 file that
// cannot be converted reads as empty, marked unreadable, with a problem that
// says so and how to save the file instead.
OpenedProfile ReadConfiguration(ScopedFd file, const std::string& path);

}  // namespace platform::posix
