// The INI reader both platforms use, OS-free: it reads the file once to list
// the sections and remembers where each listed one lies; values are then read
// from the file on demand, so memory stays bounded whatever the file holds.
// Each platform hands it the open file as a ByteSource.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/limits.h"
#include "platform/line_reader.h"
#include "platform/profile.h"

namespace platform {

class IniReader final : public ProfileReader {
 public:
  // The section list is limited as the Windows profile functions limit it:
  // all names, each followed by a zero byte, and one more zero byte fit in
  // kSectionListBytes; the first name that does not fit whole ends the list
  // (a name cut short is not seen). At most kMaxValueChars characters of a
  // value are returned.

  // Takes the open file; null reads as an empty file.
  explicit IniReader(std::unique_ptr<ByteSource> file);

  std::vector<std::string> ReadSections() override;
  // The value of `key` in the first section of that name (names and keys
  // without regard to ASCII letter case).
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) override;
  // The same lookup; both forms cut to kMaxValueChars.
  std::optional<ProfileValue> ReadValue(const std::string& section,
                                        const std::string& key) override;

 private:
  struct Section {
    std::string name;
    std::int64_t body;  // offset of the line after the header
    std::int64_t end;   // offset of the next header, or -1 for the end of file
  };

  void Index();
  bool FindInRange(std::int64_t begin, std::int64_t end, const std::string& key,
                   ProfileValue& value) const;
  bool FindUnlisted(const std::string& section, const std::string& key,
                    ProfileValue& value) const;

  std::unique_ptr<ByteSource> file_;
  std::vector<Section> listed_;
  std::int64_t unlistedFrom_ = -1;  // first header that did not fit, if any
};

}  // namespace platform
