// The service's INI reader on small files written here, and side by side with
// the profile functions (GetPrivateProfileStringA) it stands in for.
#include "platform/win32/profile/profile_reader.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "platform/ini_reader.h"
#include "platform/win32/profile/ansi_text.h"
#include "support.h"

namespace {

using wintest::OpenProfile;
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
// 2730 fill 16,380 bytes and, with the list's closing zero, 16,381; the
// 2731st does not fit whole, so neither it nor anything after it is seen.
void SectionListLimit(wintest::T& t) {
  wintest::TempDir dir;
  const std::string ini = dir.File("many.ini");
  std::string text;
  for (int i = 0; i < 3000; ++i) text.append("[").append(SectionName(i)).append("]\r\nexe=x\r\n");
  wintest::WriteTextFile(ini, text);
  const Names names = OpenProfile(ini)->ReadSections();
  CHECK_EQ(names.size(), 2730u);
  for (int i = 0; i < 2730 && i < static_cast<int>(names.size()); ++i) {
    if (!CHECK_EQ(names[static_cast<std::size_t>(i)], SectionName(i))) break;
  }
}

// What the profile functions give for `key` in `section` of the file.
std::string SystemValue(const std::string& ini, const char* section, const char* key) {
  char value[2048] = {};
  ::GetPrivateProfileStringA(section, key, "<default>", value, sizeof(value), ini.c_str());
  return value;
}

// The section names the profile functions list, as the reader joins them.
std::string SystemSections(const std::string& ini) {
  char list[4096] = {};
  ::GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof(list), ini.c_str());
  Names names;
  for (const char* p = list; *p != '\0'; p += names.back().size() + 1) names.emplace_back(p);
  return Joined(names);
}

struct Quirk {
  const char* text;
  const char* section;
  const char* key;
};

// Files of this format as operators write them, with the quirks the profile
// functions have rules for: the reader must give what they give.
const Quirk kQuirks[] = {
    {"[Panel]\r\nexe=C:\\p.exe\r\n", "Panel", "exe"},
    {"[Panel]\r\nEXE=C:\\p.exe\r\n", "panel", "exe"},
    {"  [ Panel ]  \r\n  exe  =  C:\\p.exe  \r\n", "Panel", "exe"},
    {"[Panel]\nexe=C:\\p.exe", "Panel", "exe"},
    {"[P]\r\nexe=\"C:\\my panel\\p.exe\"\r\n", "P", "exe"},
    {"[P]\r\nexe='C:\\p.exe'\r\n", "P", "exe"},
    {"[P]\r\nexe=\"C:\\p.exe'\r\n", "P", "exe"},
    {"[P]\r\nexe=\"C:\\my panel\\p.exe\" /min\r\n", "P", "exe"},
    {"[P]\r\nexe=a=b\r\n", "P", "exe"},
    {"[P]\r\nexe=\r\n", "P", "exe"},
    {"[P]\r\nexe=a\r\nexe=b\r\n", "P", "exe"},
    {"[P]\r\nexe=a\r\n[p]\r\nexe=b\r\n", "p", "exe"},
    {"[P]\r\n[Q]\r\nexe=x\r\n", "P", "exe"},
    {"exe=x\r\n[P]\r\n", "P", "exe"},
    {"[P]\r\n;exe=x\r\n", "P", "exe"},
    {"[P]\r\n=x\r\nexe=y\r\n", "P", "exe"},
    {"[a]b]\r\nexe=x\r\n", "a]b", "exe"},
    {"[Tray]\r\n[OPTIONS]\r\nStartDelay=1\r\n[]\r\n[Panel]\r\n[tray]\r\n", "OPTIONS",
     "StartDelay"},
};

void ReadsAsTheProfileFunctions(wintest::T& t) {
  wintest::TempDir dir;
  int n = 0;
  for (const Quirk& quirk : kQuirks) {
    const std::string ini = dir.File("quirk" + std::to_string(n++) + ".ini");
    wintest::WriteTextFile(ini, quirk.text);
    const auto reader = OpenProfile(ini);
    const std::string label = std::string(quirk.text) + " -> ";
    CHECK_EQ(label + reader->ReadString(quirk.section, quirk.key, "<default>"),
             label + SystemValue(ini, quirk.section, quirk.key));
    CHECK_EQ(label + Joined(reader->ReadSections()), label + SystemSections(ini));
  }
}

// Notepad's three ways of saving: ANSI, UTF-8 (with a mark) and "Unicode"
// (UTF-16 LE with a mark) give the same sections and values, both Unicode
// forms in the ANSI code page, as the profile functions give them.
platform::win32::KernelHandle OpenForReading(const std::string& path) {
  return platform::win32::KernelHandle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                     nullptr, OPEN_EXISTING, 0, nullptr));
}

std::string Utf16Le(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

void EveryEncodingReadsTheSame(wintest::T& t) {
  wintest::TempDir dir;
  // "Caf\xE9" is "Café" in code page 1252; the same word in UTF-8 and UTF-16.
  const struct {
    const char* name;
    std::string bytes;
  } forms[] = {
      {"ansi.ini", "[OPTIONS]\r\nStartDelay=8\r\n[Caf\xE9]\r\nexe=C:\\Caf\xE9\\p.exe /x\r\n"},
      {"utf8.ini", "\xEF\xBB\xBF[OPTIONS]\r\nStartDelay=8\r\n[Caf\xC3\xA9]\r\nexe=C:\\Caf\xC3\xA9\\p.exe /x\r\n"},
      {"unicode.ini", Utf16Le(L"[OPTIONS]\r\nStartDelay=8\r\n[Caf\x00E9]\r\nexe=C:\\Caf\x00E9\\p.exe /x\r\n")},
  };
  for (const auto& form : forms) {
    const std::string ini = dir.File(form.name);
    wintest::WriteTextFile(ini, form.bytes);
    const platform::OpenedProfile opened =
        platform::win32::ReadConfiguration(OpenForReading(ini), ini);
    const std::string label = std::string(form.name) + ": ";
    CHECK_EQ(label + opened.problem, label);
    CHECK_EQ(label + opened.reader->ReadString("OPTIONS", "StartDelay", ""), label + "8");
    CHECK_EQ(label + Joined(opened.reader->ReadSections()), label + "[OPTIONS][Caf\xE9]");
    CHECK_EQ(label + opened.reader->ReadString("Caf\xE9", "exe", ""), label + "C:\\Caf\xE9\\p.exe /x");
    CHECK_EQ(label + OpenProfile(ini)->ReadString("Caf\xE9", "exe", ""),
             label + SystemValue(ini, "Caf\xE9", "exe"));
    CHECK_EQ(label + OpenProfile(ini)->ReadString("OPTIONS", "StartDelay", ""),
             label + SystemValue(ini, "OPTIONS", "StartDelay"));
  }
}

// A character the ANSI code page lacks would come back as "?" or a look-alike
// letter, naming another program: the file reads as empty and says why.
void UnconvertibleUnicodeIsAProblem(wintest::T& t) {
  wintest::TempDir dir;
  const std::string ini = dir.File("wide.ini");
  wintest::WriteTextFile(ini, Utf16Le(L"[P]\r\nexe=C:\\\x4E2D\x6587\\p.exe\r\n[Q]\r\nexe=C:\\q.exe\r\n"));
  const platform::OpenedProfile opened =
      platform::win32::ReadConfiguration(OpenForReading(ini), ini);
  CHECK(opened.unreadable);
  CHECK(opened.reader->ReadSections().empty());
  CHECK_EQ(opened.problem, "The configuration \"" + ini +
                               "\" is not read: it is saved as UTF-16 (\"Unicode\") and holds characters "
                               "that ANSI (code page 1252) does not have, so it is read as empty. Replace "
                               "those characters and save it as ANSI (code page 1252)");
}

// UTF-8 that is not (a lone continuation byte), or holds what the code page
// lacks, is a problem too.
void UnconvertibleUtf8IsAProblem(wintest::T& t) {
  wintest::TempDir dir;
  for (const std::string& text : {std::string("\xEF\xBB\xBF[P]\r\nexe=C:\\\xE4\xB8\xAD\\p.exe\r\n"),
                                   std::string("\xEF\xBB\xBF[P]\r\nexe=C:\\\x80\\p.exe\r\n")}) {
    const std::string ini = dir.File("utf8.ini");
    wintest::WriteTextFile(ini, text);
    const platform::OpenedProfile opened = platform::win32::ReadConfiguration(OpenForReading(ini), ini);
    CHECK(opened.unreadable);
    CHECK(opened.reader->ReadSections().empty());
    CHECK(opened.problem.find("is not read: it is saved as UTF-8 and holds characters that ANSI (code "
                              "page 1252) does not have") != std::string::npos);
  }
}

// Where the ANSI code page is UTF-8 (65001, "Beta: Use Unicode UTF-8"), both
// Unicode forms convert to UTF-8; the conversion takes none of the flags the
// other code pages are converted with.
class BytesSource final : public platform::ByteSource {
 public:
  explicit BytesSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::int64_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) override {
    if (offset >= static_cast<std::int64_t>(bytes_.size())) return 0;
    return static_cast<std::int64_t>(bytes_.copy(buffer, size, static_cast<std::size_t>(offset)));
  }

 private:
  std::string bytes_;
};

void Utf8CodePageConvertsBothForms(wintest::T& t) {
  const platform::NarrowEncoding utf8 = platform::win32::CodePageEncoding(CP_UTF8);
  CHECK_EQ(utf8.name, std::string("ANSI (code page 65001)"));
  const struct {
    const char* name;
    std::string bytes;
    platform::TextFault fault;
  } cases[] = {
      {"UTF-16", Utf16Le(L"[Caf\x00E9]\r\nexe=C:\\\x4E2D\\p.exe\r\n"), platform::TextFault::None},
      {"UTF-8", "\xEF\xBB\xBF[Caf\xC3\xA9]\r\nexe=C:\\\xE4\xB8\xAD\\p.exe\r\n", platform::TextFault::None},
      {"UTF-16, lone surrogate", Utf16Le(std::wstring(L"[P]\r\nexe=") + wchar_t(0xD800)),
       platform::TextFault::MissingCharacters},
      {"UTF-8, not UTF-8", "\xEF\xBB\xBF[P]\r\nexe=\x80\r\n", platform::TextFault::MissingCharacters},
  };
  for (const auto& c : cases) {
    platform::ProfileText text =
        platform::DecodeProfileText(std::make_unique<BytesSource>(c.bytes), utf8);
    const std::string label = std::string(c.name) + ": ";
    CHECK_EQ(label + std::to_string(static_cast<int>(text.unreadable.fault)),
             label + std::to_string(static_cast<int>(c.fault)));
    if (c.fault != platform::TextFault::None) continue;
    platform::IniReader reader(std::move(text.source));
    CHECK_EQ(label + Joined(reader.ReadSections()), label + "[Caf\xC3\xA9]");
    CHECK_EQ(label + reader.ReadString("Caf\xC3\xA9", "exe", ""), label + "C:\\\xE4\xB8\xAD\\p.exe");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"sections_in_file_order", SectionsInFileOrder},
                            {"lookup_ignores_section_case", LookupIgnoresSectionCase},
                            {"missing_file_reads_empty", MissingFileReadsEmpty},
                            {"long_value_cut_at_2047", LongValueCutAt2047},
                            {"section_list_limit", SectionListLimit},
                            {"reads_as_the_profile_functions", ReadsAsTheProfileFunctions},
                            {"every_encoding_reads_the_same", EveryEncodingReadsTheSame},
                            {"unconvertible_unicode_is_a_problem", UnconvertibleUnicodeIsAProblem},
                            {"unconvertible_utf8_is_a_problem", UnconvertibleUtf8IsAProblem},
                            {"utf8_code_page_converts_both_forms", Utf8CodePageConvertsBothForms}});
}
