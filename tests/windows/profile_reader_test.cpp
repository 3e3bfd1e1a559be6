// The INI reader over GetPrivateProfileStringA, on small files written here.
#include "platform/win32/profile_reader.h"

#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "support.h"

namespace {

using platform::win32::OpenProfile;
using Names = std::vector<std::string>;

std::string Joined(const Names& names) {
  std::string text;
  for (const std::string& name : names) text += "[" + name + "]";
  return text;
}

void SectionsInFileOrder(wintest::T& t) {
  wintest::TempDir dir;
  const std::string ini = dir.File("order.ini");
  wintest::WriteTextFile(ini,
                         "[Zeta]\r\nexe=C:\\z.exe\r\n[options]\r\nStartDelay=20\r\n"
                         "[Alpha]\r\n[mid dle]\r\nexe=\r\n");
  CHECK_EQ(Joined(OpenProfile(ini)->ReadSections()), "[Zeta][options][Alpha][mid dle]");
}

struct Lookup {
  const char* section;
  const char* key;
  const char* expected;
};

void LookupIgnoresSectionCase(wintest::T& t) {
  wintest::TempDir dir;
  const std::string ini = dir.File("case.ini");
  wintest::WriteTextFile(ini,
                         "[options]\r\nStartDelay=20\r\n[Panel]\r\nexe=C:\\Apps\\panel.exe /min\r\n"
                         "MForm=main\r\n");
  const auto reader = OpenProfile(ini);
  const Lookup lookups[] = {
      {"OPTIONS", "StartDelay", "20"},
      {"Options", "StartDelay", "20"},
      {"PANEL", "exe", "C:\\Apps\\panel.exe /min"},
      {"panel", "MForm", "main"},
      {"Panel", "missing", "<default>"},
      {"Tray", "exe", "<default>"},
  };
  for (const Lookup& l : lookups) {
    CHECK_EQ(reader->ReadString(l.section, l.key, "<default>"), std::string(l.expected));
  }
}

void MissingFileReadsEmpty(wintest::T& t) {
  wintest::TempDir dir;
  const auto reader = OpenProfile(dir.File("absent.ini"));
  CHECK(reader->ReadSections().empty());
  CHECK_EQ(reader->ReadString("OPTIONS", "StartDelay", "60"), "60");
  CHECK_EQ(reader->ReadString("Panel", "exe", ""), "");
}

void LongValueCutAt2047(wintest::T& t) {
  wintest::TempDir dir;
  const std::string ini = dir.File("long.ini");
  std::string value;
  for (int i = 0; value.size() < 3000; ++i) value += static_cast<char>('a' + i % 26);
  wintest::WriteTextFile(ini, "[Panel]\r\nexe=" + value + "\r\n");
  const std::string read = OpenProfile(ini)->ReadString("Panel", "exe", "");
  CHECK_EQ(read.size(), 2047u);
  CHECK_EQ(read, value.substr(0, 2047));
}

std::string SectionName(int i) {
  char name[8];
  std::snprintf(name, sizeof(name), "S%04d", i);
  return name;
}

// 3000 names of five letters take 18,000 bytes with their zeros: the first
// 2730 fill 16,380 bytes, and nothing after the 2731st can be seen.
void SectionListLimit(wintest::T& t) {
  wintest::TempDir dir;
  const std::string ini = dir.File("many.ini");
  std::string text;
  for (int i = 0; i < 3000; ++i) text.append("[").append(SectionName(i)).append("]\r\nexe=x\r\n");
  wintest::WriteTextFile(ini, text);
  const Names names = OpenProfile(ini)->ReadSections();
  CHECK(names.size() >= 2730 && names.size() <= 2731);
  for (int i = 0; i < 2730 && i < static_cast<int>(names.size()); ++i) {
    if (!CHECK_EQ(names[static_cast<std::size_t>(i)], SectionName(i))) break;
  }
  if (names.size() == 2731) CHECK_EQ(SectionName(2730).rfind(names.back(), 0), 0u);
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"sections_in_file_order", SectionsInFileOrder},
                            {"lookup_ignores_section_case", LookupIgnoresSectionCase},
                            {"missing_file_reads_empty", MissingFileReadsEmpty},
                            {"long_value_cut_at_2047", LongValueCutAt2047},
                            {"section_list_limit", SectionListLimit}});
}
