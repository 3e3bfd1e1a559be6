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

}  // namespace fakes
