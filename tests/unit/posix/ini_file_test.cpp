// Our INI reader against real files: what it lists and what it reads, and
// that it stays within its limits on hostile files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/profile/ini_file.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::IniFile;
using posix_test::OpenIniFile;
using posix_test::TempDir;

// One row of the table: the text is written to a real file, then the key is looked up in the
// section and compared with what is expected.
struct ValueCase {
  const char* name;
  // A std::string rather than a char pointer, so that a case can hold a zero byte:
  // ValueCutAtZeroByte passes its length, 14, and the bytes after the zero reach the file too.
  std::string text;
  const char* section;
  const char* key;
  const char* expected;
};

class IniValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(IniValueTest, ReadsValue) {
  const ValueCase& c = GetParam();
  TempDir dir;
  auto reader = OpenIniFile(dir.Write("Vessik.ini", c.text));
  // The default is a text that no case writes to its file, so a key that is missing ("<default>")
  // can't be mistaken for one that is there with an empty value ("").
  EXPECT_EQ(reader->ReadString(c.section, c.key, "<default>"), c.expected);
}

// The name of each case becomes part of the test's name, so it must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniValueTest,
    testing::Values(
        ValueCase{"Plain", "[Panel]\nexe=/opt/panel\n", "Panel", "exe", "/opt/panel"},
        ValueCase{"SectionAnyCase", "[options]\nStartDelay=20\n", "OPTIONS", "StartDelay", "20"},
        ValueCase{"KeyAnyCase", "[Panel]\nEXE=/opt/panel\n", "Panel", "exe", "/opt/panel"},
        ValueCase{"BlanksAroundEverything", "  [ Panel ]  \n  exe  =  /opt/panel  \n", "Panel",
                  "exe", "/opt/panel"},
        ValueCase{"CrLfLines", "[Panel]\r\nexe=/opt/panel\r\n", "Panel", "exe", "/opt/panel"},
        ValueCase{"NoFinalLineFeed", "[Panel]\nexe=/opt/panel", "Panel", "exe", "/opt/panel"},
        ValueCase{"DoubleQuotesDropped", "[P]\nexe=\"/opt/my panel\"\n", "P", "exe", "/opt/my panel"},
        ValueCase{"SingleQuotesDropped", "[P]\nexe='/opt/x'\n", "P", "exe", "/opt/x"},
        ValueCase{"UnmatchedQuotesKept", "[P]\nexe=\"/opt/x'\n", "P", "exe", "\"/opt/x'"},
        ValueCase{"InnerQuotesKept", "[P]\nexe=/opt/x \"a b\"\n", "P", "exe", "/opt/x \"a b\""},
        ValueCase{"ValueAfterFirstEquals", "[P]\nexe=a=b\n", "P", "exe", "a=b"},
        ValueCase{"EmptyValueIsNotDefault", "[P]\nexe=\n", "P", "exe", ""},
        ValueCase{"MissingKeyGivesDefault", "[P]\nMForm=1\n", "P", "exe", "<default>"},
        ValueCase{"MissingSectionGivesDefault", "[P]\nexe=x\n", "Q", "exe", "<default>"},
        ValueCase{"KeyOfNextSectionNotSeen", "[P]\n[Q]\nexe=x\n", "P", "exe", "<default>"},
        ValueCase{"FirstOfTwoKeys", "[P]\nexe=a\nexe=b\n", "P", "exe", "a"},
        ValueCase{"FirstOfTwoSections", "[P]\nexe=a\n[p]\nexe=b\n", "p", "exe", "a"},
        ValueCase{"KeyBeforeAnySectionIgnored", "exe=x\n[P]\n", "P", "exe", "<default>"},
        ValueCase{"CommentLineIgnored", "[P]\n;exe=x\n", "P", "exe", "<default>"},
        ValueCase{"HeaderUpToLastBracket", "[a]b]\nexe=x\n", "a]b", "exe", "x"},
        ValueCase{"ValueCutAtZeroByte", std::string("[P]\nexe=ab\0cd\n", 14), "P", "exe",
                  "ab"}),
    [](const testing::TestParamInfo<ValueCase>& c) { return std::string(c.param.name); });

TEST(IniFileTest, ListsSectionsInFileOrderWithDuplicates) {
  TempDir dir;
  auto reader = OpenIniFile(dir.Write("Vessik.ini",
                                      "[Tray]\nexe=b\n[OPTIONS]\nStartDelay=1\n[]\n[Panel]\n"
                                      "exe=a\n[tray]\n"));
  // The empty header [] gives no entry, while Tray and tray both stay, each as written, although
  // lookups ignore case.
  EXPECT_EQ(reader->ReadSections(), (std::vector<std::string>{"Tray", "OPTIONS", "Panel", "tray"}));
}

TEST(IniFileTest, MissingFolderAndSpecialFilesReadAsEmpty) {
  TempDir dir;
  ::mkdir(dir.File("folder").c_str(), 0755);
  ::mkfifo(dir.File("fifo").c_str(), 0644);  // must not block the reader
  // A plain open of a fifo for reading waits until someone opens it for writing, and nobody does
  // here: a reader that waited would hang the test instead of failing it.
  for (const std::string& path : {dir.File("missing"), dir.File("folder"), dir.File("fifo")}) {
    auto reader = OpenIniFile(path);
    EXPECT_TRUE(reader->ReadSections().empty()) << path;
    EXPECT_EQ(reader->ReadString("OPTIONS", "StartDelay", "60"), "60") << path;
  }
}

TEST(IniFileTest, ValuesKeepAtMost2047Characters) {
  TempDir dir;
  std::string value(5000, 'v');
  auto reader = OpenIniFile(dir.Write("Vessik.ini", "[P]\nexe=" + value + "\n"));
  EXPECT_EQ(reader->ReadString("P", "exe", ""), value.substr(0, platform::kMaxValueChars));
  // The limit holds for the default as well: a missing key gives the caller's 5,000 characters cut
  // to the same length.
  EXPECT_EQ(reader->ReadString("P", "none", value), value.substr(0, platform::kMaxValueChars));
}

// Each name costs its length and a zero byte, and the list one more zero
// byte, in 16,384 bytes: 1,638 names of 9 characters fill 16,381 bytes.
TEST(IniFileTest, SectionListHoldsWhatFitsIn16384Bytes) {
  TempDir dir;
  std::string text;
  // Zeros pad each number to eight digits, so every name has 9 characters: 7 gives S00000007 with
  // exe=x7. The 2,000 names would need 20,001 bytes, more than the list holds.
  for (int i = 0; i < 2000; ++i) text += "[S" + std::string(8 - std::to_string(i).size(), '0') + std::to_string(i) + "]\nexe=x" + std::to_string(i) + "\n";
  text += "[OPTIONS]\nStartDelay=8\n";
  auto reader = OpenIniFile(dir.Write("Vessik.ini", text));
  std::vector<std::string> names = reader->ReadSections();
  ASSERT_EQ(names.size(), 1638u);
  // Numbering starts at 0, so the 1,638th name is 1637; one more would bring the list to 16,391
  // bytes.
  EXPECT_EQ(names.back(), "S00001637");
  // Sections past the list still answer when asked by name.
  EXPECT_EQ(reader->ReadString("S00001999", "exe", ""), "x1999");
  EXPECT_EQ(reader->ReadString("options", "StartDelay", "60"), "8");
}

TEST(IniFileTest, NameThatDoesNotFitWholeEndsTheList) {
  TempDir dir;
  // One byte too long: A takes 2 bytes, the long name 16,382 and the list's last zero byte 1,
  // together 16,385. B would still fit after A, but the list ends at the first name that does not,
  // rather than skipping it.
  std::string text = "[A]\n[" + std::string(16381, 'n') + "]\n[B]\n";
  auto reader = OpenIniFile(dir.Write("Vessik.ini", text));
  EXPECT_EQ(reader->ReadSections(), std::vector<std::string>{"A"});
}

// Hostile files: the reader gives what the rules say and keeps its bounds.
struct HostileCase {
  const char* name;
  // A function rather than the text itself, so that the big texts are built only when their case
  // runs.
  std::string (*make)();
  // How many sections the list must have; 0 leaves the count unchecked, for files whose list is
  // cut short or can't be told beforehand.
  std::size_t sections;
  const char* delay;
};

// The sections that matter come first and the filler all falls into Junk, so exactly three are
// listed however long the file grows.
std::string HugeFile() {
  std::string text = "[OPTIONS]\nStartDelay=12\n[Panel]\nexe=/opt/panel\n[Junk]\n";
  std::string filler = "key=" + std::string(1000, 'x') + "\n";
  while (text.size() < 50u * 1024 * 1024) text += filler;
  return text;
}

// OPTIONS comes after far more sections than the list can hold, so its delay is found only if the
// lookup goes through the file and not the list.
std::string ManySections() {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "[Program" + std::to_string(i) + "]\nexe=/bin/p\n";
  return text + "[OPTIONS]\nStartDelay=16\n";
}

// One overlong line belongs to a key nobody asks for, the other is a value that must be cut; Tray
// after them shows that reading goes on at the next line.
std::string MegabyteLine() {
  return "[OPTIONS]\nStartDelay=4\njunk=" + std::string(1 << 20, 'j') + "\n[Panel]\nexe=" +
         std::string(1 << 20, 'p') + "\n[Tray]\n";
}

std::string BinaryGarbage() {
  std::string text;
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (int i = 0; i < (1 << 20); ++i) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after a short period.
    text += static_cast<char>(state >> 24);
  }
  // The line feed ends whatever line the garbage left open; without it the header would not start
  // a line of its own.
  return text + "\n[OPTIONS]\nStartDelay=24\n";
}

class IniHostileTest : public testing::TestWithParam<HostileCase> {};

TEST_P(IniHostileTest, ReadsWhatTheRulesGive) {
  TempDir dir;
  auto reader = OpenIniFile(dir.Write("Vessik.ini", GetParam().make()));
  std::vector<std::string> names = reader->ReadSections();
  // Counts as the list does: one zero byte for its end, then each name with its own.
  std::size_t listBytes = 1;
  for (const std::string& name : names) listBytes += name.size() + 1;
  EXPECT_LE(listBytes, platform::kSectionListBytes);
  if (GetParam().sections) {
    EXPECT_EQ(names.size(), GetParam().sections);
  }
  EXPECT_EQ(reader->ReadString("OPTIONS", "StartDelay", "60"), GetParam().delay);
  for (const std::string& name : names) {
    EXPECT_LE(reader->ReadString(name, "exe", "").size(), platform::kMaxValueChars);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniHostileTest,
    testing::Values(HostileCase{"FiftyMegabytes", &HugeFile, 3, "12"},
                    HostileCase{"HundredThousandSections", &ManySections, 0, "16"},
                    HostileCase{"MegabyteLines", &MegabyteLine, 3, "4"},
                    HostileCase{"BinaryGarbage", &BinaryGarbage, 0, "24"}),
    [](const testing::TestParamInfo<HostileCase>& c) { return std::string(c.param.name); });

TEST(IniFileTest, UnreadableFileReadsAsEmpty) {
  if (posix_test::IsRoot()) GTEST_SKIP() << "root reads any file; the case needs an ordinary user";
  TempDir dir;
  auto reader = OpenIniFile(dir.Write("Vessik.ini", "[P]\nexe=x\n", 0));
  EXPECT_TRUE(reader->ReadSections().empty());
}

}  // namespace

// The operator's check sees a value as written beside what the service
// reads, and tells a key that is missing from one that is empty.
TEST(IniFileTest, ReadValueKeepsTheWrittenFormAndTellsAMissingKey) {
  TempDir dir;
  auto reader = posix_test::OpenIniFile(
      dir.Write("Vessik.ini", "[P]\nexe=\"C:\\a b\\x.exe\" \"y z\"\nempty=\n  quoted = 'x y' \n"));
  const auto exe = reader->ReadValue("p", "EXE");
  ASSERT_TRUE(exe.has_value());
  // Only the first and last characters go, since both are double quotes, even though they belong
  // to two different quoted parts; the inner quotes stay.
  EXPECT_EQ(exe->value, "C:\\a b\\x.exe\" \"y z");
  EXPECT_EQ(exe->written, "\"C:\\a b\\x.exe\" \"y z\"");
  EXPECT_EQ(exe->value, reader->ReadString("P", "exe", "?"));
  const auto quoted = reader->ReadValue("P", "quoted");
  ASSERT_TRUE(quoted.has_value());
  EXPECT_EQ(quoted->value, "x y");
  // The written form loses the blanks around it but keeps its quotes.
  EXPECT_EQ(quoted->written, "'x y'");
  const auto empty = reader->ReadValue("P", "empty");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->value, "");
  // A missing key and a missing section both give no value at all, unlike the empty key above.
  EXPECT_FALSE(reader->ReadValue("P", "none").has_value());
  EXPECT_FALSE(reader->ReadValue("Q", "exe").has_value());
}
