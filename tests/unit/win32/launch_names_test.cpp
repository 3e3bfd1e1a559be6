// The names of a Windows launch: its job's, per entry, session and launch,
// and its record's file, per entry; both exact, both within their limits.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/win32/follow/launch_names.h"

namespace {

using platform::win32::kLongestJobName;
using platform::win32::LaunchJobName;
using platform::win32::LaunchRecordFileName;

// Entry names that look alike to a code page, to letter case or to a cut.
std::vector<std::string> AlikeNames() {
  const std::string longName(400, 'x');
  return {"A\\B", "A/B", "A%5CB", "A%B", "a\\b", "A\xE9" "B", "A?B", "A%@1-0", "Kiosk", "kiosk",
          longName, longName.substr(0, 399) + "y"};
}

TEST(LaunchJobName, KeepsEveryEntrySessionAndLaunchApart) {
  std::vector<std::string> seen;
  for (const std::string& entry : AlikeNames()) {
    for (const std::uint32_t session : {0u, 1u, 11u}) {
      for (const std::uint64_t tag : {0ull, 1ull, 0xFFFFFFFFFFFFFFFFull}) {
        const std::string name = LaunchJobName(entry, session, tag);
        EXPECT_LE(name.size(), kLongestJobName) << name;
        EXPECT_EQ(name.find('\\'), std::string::npos) << name;
        for (const std::string& other : seen) EXPECT_NE(name, other);
        seen.push_back(name);
      }
    }
  }
}

TEST(LaunchJobName, ReadsAsEntrySessionAndTag) {
  EXPECT_EQ(LaunchJobName("Kiosk Screen", 1, 0xAB), "SVessik-Kiosk Screen%@1-00000000000000AB");
  EXPECT_EQ(LaunchJobName("A\\B", 2, 0), "SVessik-A%5CB%@2-0000000000000000");
}

TEST(LaunchRecordFileName, KeepsEveryEntryApartWhereCaseIsIgnored) {
  std::vector<std::string> seen;
  for (const std::string& entry : AlikeNames()) {
    const std::string name = LaunchRecordFileName(entry);
    EXPECT_LE(name.size(), 200u) << name;
    EXPECT_EQ(name.find_first_of("\\/:*?\"<>|"), std::string::npos) << name;
    EXPECT_EQ(name.substr(name.size() - 7), ".launch");
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& other : seen) EXPECT_NE(folded, other);
    seen.push_back(folded);
  }
  EXPECT_EQ(LaunchRecordFileName("Piped"), "%50iped.launch");
}

}  // namespace
