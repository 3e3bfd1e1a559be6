// An INI file held in memory: sections in order, lookup without regard to
// the case of section names.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ini_reader.h"
#include "platform/line_reader.h"
#include "platform/profile.h"

namespace fakes {

class FakeProfile : public platform::ProfileReader {
 public:
  using Section = std::pair<std::string, std::map<std::string, std::string>>;
  explicit FakeProfile(std::vector<Section> sections = {}) : sections_(std::move(sections)) {}

  std::vector<std::string> ReadSections() override {
    std::vector<std::string> names;
    for (const auto& s : sections_) names.push_back(s.first);
    return names;
  }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) override {
    return ReadValue(section, key).value_or(platform::ProfileValue{defaultValue, defaultValue}).value;
  }
  // Values are held as read: their written form is the same text.
  std::optional<platform::ProfileValue> ReadValue(const std::string& section,
                                                  const std::string& key) override {
    for (const auto& s : sections_) {
      if (!SameText(s.first, section)) continue;
      auto it = s.second.find(key);
      if (it == s.second.end()) return std::nullopt;
      return platform::ProfileValue{it->second, it->second};
    }
    return std::nullopt;
  }

 private:
  static bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }
  std::vector<Section> sections_;
};

// A file's bytes held in memory, for the real shared INI reader.
class StringSource : public platform::ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::int64_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) override {
    const auto at = static_cast<std::size_t>(offset);
    if (at >= bytes_.size()) return 0;
    const std::size_t count = std::min(size, bytes_.size() - at);
    std::copy_n(bytes_.data() + at, count, buffer);
    return static_cast<std::int64_t>(count);
  }

 private:
  std::string bytes_;
};

// The shared INI reader over `text`, as both platforms read a file.
inline std::unique_ptr<platform::ProfileReader> IniText(std::string text) {
  return std::make_unique<platform::IniReader>(std::make_unique<StringSource>(std::move(text)));
}

}  // namespace fakes
