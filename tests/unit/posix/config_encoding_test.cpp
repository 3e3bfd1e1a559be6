// A configuration saved as UTF-16 ("Unicode") or as UTF-8 with a mark reads
// as the same entries as one saved byte for byte; a UTF-16 file that cannot
// be converted reads as empty and says why, rather than silently.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/posix/profile/ini_file.h"
#include "platform/profile_text.h"
#include "posix/posix_test_support.h"
#include "supervision/command_line_rules.h"
#include "supervision/watch_list.h"

namespace {

using posix_test::TempDir;

// The same text as Notepad's "Unicode": a UTF-16 LE mark, then each
// character in two bytes (the text is ASCII apart from `wide`).
std::string Utf16Le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

const std::string kAscii =
    "[OPTIONS]\r\nStartDelay=20\r\n[Panel]\r\nexe=/opt/panel/panel --full\r\n[Tray]\r\nexe=\"/opt/tray/tray\"\r\nMForm=Main\r\n";

// Each entry's section, command line and MForm, and the delay.
std::vector<std::string> Loaded(platform::ProfileReader& reader) {
  supervision::PosixCommandLineRules rules;
  std::unique_ptr<supervision::tRList> list;
  std::uint16_t ticks = 0;
  supervision::LoadWatchList(reader, rules, list, ticks);
  std::vector<std::string> seen{std::to_string(ticks)};
  for (std::size_t i = 0; i < list->Count(); ++i) {
    const supervision::tRItem& item = list->Items(i);
    seen.push_back(item.Section + "|" + item.CommandLine + "|" + item.MFormValue);
  }
  return seen;
}

platform::OpenedProfile Read(const TempDir& dir, const std::string& bytes) {
  const std::string path = dir.Write("Vessik.ini", bytes);
  return platform::posix::ReadConfiguration(platform::posix::ScopedFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), path);
}

TEST(ConfigEncodingTest, AnsiUtf8WithMarkAndUtf16GiveTheSameEntries) {
  TempDir dir;
  const std::vector<std::string> expected{"5", "Panel|/opt/panel/panel --full|", "Tray|/opt/tray/tray|Main"};
  const struct {
    const char* name;
    std::string bytes;
  } forms[] = {{"bytes", kAscii}, {"UTF-8 with mark", "\xEF\xBB\xBF" + kAscii}, {"UTF-16 LE", Utf16Le(Widen(kAscii))}};
  for (const auto& form : forms) {
    platform::OpenedProfile opened = Read(dir, form.bytes);
    EXPECT_EQ(opened.problem, "") << form.name;
    EXPECT_FALSE(opened.unreadable) << form.name;
    EXPECT_EQ(Loaded(*opened.reader), expected) << form.name;
  }
}

TEST(ConfigEncodingTest, Utf16IsConvertedToUtf8) {
  TempDir dir;
  // "Café" and a character beyond the first plane (a surrogate pair).
  const std::u16string text = u"[Caf\u00e9]\nexe=/opt/caf\u00e9/\U0001F600\n";
  platform::OpenedProfile opened = Read(dir, Utf16Le(text));
  ASSERT_EQ(opened.problem, "");
  EXPECT_EQ(opened.reader->ReadSections(), std::vector<std::string>{"Caf\xC3\xA9"});
  EXPECT_EQ(opened.reader->ReadString("Caf\xC3\xA9", "exe", ""), "/opt/caf\xC3\xA9/\xF0\x9F\x98\x80");
}

TEST(ConfigEncodingTest, Utf16ThatCannotBeConvertedReadsAsEmptyAndSaysWhy) {
  TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"lone lead surrogate", Utf16Le(u"[P]\nexe=/opt/\xD800x\n"),
       "holds characters that UTF-8 does not have, so it is read as empty. Replace those characters and save it as UTF-8"},
      {"lone trail surrogate", Utf16Le(u"[P]\nexe=/opt/\xDC00\n"),
       "holds characters that UTF-8 does not have, so it is read as empty. Replace those characters and save it as UTF-8"},
      {"odd length", Utf16Le(u"[P]\nexe=/opt/x\n") + "\x41",
       "ends in half a character, so it is read as empty. Save it again as UTF-8"},
  };
  for (const auto& c : cases) {
    platform::OpenedProfile opened = Read(dir, c.bytes);
    EXPECT_TRUE(opened.unreadable) << c.name;
    EXPECT_EQ(opened.reader->ReadSections(), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(opened.problem, "The configuration file \"" + dir.File("Vessik.ini") +
                                  "\" is ignored: it is saved as UTF-16 (\"Unicode\") and " + c.why)
        << c.name;
  }
}

// A UTF-16 file is converted whole, so its size is bounded: a larger one is
// refused rather than read in part.
TEST(ConfigEncodingTest, Utf16LargerThanTheLimitIsRefused) {
  TempDir dir;
  std::u16string text = u"[P]\nexe=/opt/x\n;";
  text.resize(static_cast<std::size_t>(platform::kMaxConvertedProfileBytes / 2) + 16, u'x');
  platform::OpenedProfile opened = Read(dir, Utf16Le(text));
  EXPECT_TRUE(opened.unreadable);
  EXPECT_TRUE(opened.reader->ReadSections().empty());
  EXPECT_NE(opened.problem.find("is larger than 1 MiB, so it is read as empty"), std::string::npos) << opened.problem;
}

TEST(ConfigEncodingTest, OnlyALeadingMarkCounts) {
  TempDir dir;
  // Half a mark, or a UTF-16 mark in a UTF-8 file, is text like any other.
  EXPECT_EQ(Loaded(*Read(dir, "\xFF\n[P]\nexe=x\n").reader), (std::vector<std::string>{"15", "P|x|"}));
  EXPECT_EQ(Loaded(*Read(dir, "\xEF\xBB").reader), (std::vector<std::string>{"15"}));
  EXPECT_EQ(Loaded(*Read(dir, "\xFF\xFE").reader), (std::vector<std::string>{"15"}));
  EXPECT_EQ(Loaded(*Read(dir, "\xFE\xFF").reader), (std::vector<std::string>{"15"}));
  EXPECT_EQ(Loaded(*Read(dir, "\xEF\xBB\xBF[P]\nexe=x\xFF\xFE\n").reader),
            (std::vector<std::string>{"15", "P|x\xFF\xFE|"}));
}

// Notepad's "Unicode big endian": the mark FE FF, each character high byte
// first.
std::string Utf16Be(const std::u16string& text) {
  std::string bytes = "\xFE\xFF";
  for (char16_t c : text) {
    bytes += static_cast<char>(c >> 8);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}

TEST(ConfigEncodingTest, Utf16BigEndianReadsAsTheOthers) {
  TempDir dir;
  platform::OpenedProfile opened = Read(dir, Utf16Be(Widen(kAscii) + u"[Caf\u00e9]\nexe=/opt/\U0001F600\n"));
  EXPECT_EQ(opened.problem, "");
  EXPECT_EQ(Loaded(*opened.reader), (std::vector<std::string>{"5", "Panel|/opt/panel/panel --full|",
                                                              "Tray|/opt/tray/tray|Main",
                                                              "Caf\xC3\xA9|/opt/\xF0\x9F\x98\x80|"}));
}

// Text that read byte for byte would hide a section or a key is not read at
// all: a mark after the start (an editor that joined two files) hides the
// line it is on, and UTF-16 without its mark reads as no section.
TEST(ConfigEncodingTest, TextThatWouldBeMisreadIsUnreadableAndSaysWhere) {
  TempDir dir;
  const std::string markHidesSection = "[A]\nexe=/opt/a\n\xEF\xBB\xBF[B]\nexe=/opt/b\n";
  std::string markFarIn = "[A]\n";
  for (int i = 0; i < 20000; ++i) markFarIn += "; padding to cross a read\n";  // 2 + 20000 lines
  markFarIn += "x\xEF\xBB\xBF\n";
  const std::string unmarkedUtf16 = Utf16Le(Widen(kAscii)).substr(2);
  const std::string unmarkedUtf16Be = Utf16Be(Widen(kAscii)).substr(2);
  const struct {
    const char* name;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"a mark before a section", markHidesSection,
       "it holds a byte-order mark on line 3, which would hide what that line says, so it is read as empty. Delete "
       "that line, type it again and save the file"},
      {"a mark after a leading mark", "\xEF\xBB\xBF" + markHidesSection,
       "it holds a byte-order mark on line 3, which would hide what that line says, so it is read as empty. Delete "
       "that line, type it again and save the file"},
      {"a mark 500 KiB in", markFarIn,
       "it holds a byte-order mark on line 20002, which would hide what that line says, so it is read as empty. "
       "Delete that line, type it again and save the file"},
      {"a mark in UTF-16", Utf16Le(u"[A]\n\uFEFF[B]\n"),
       "it holds a byte-order mark on line 2, which would hide what that line says, so it is read as empty. Delete "
       "that line, type it again and save the file"},
      {"a mark in UTF-16 big endian", Utf16Be(u"[A]\r\nexe=x\r\n\uFEFF"),
       "it holds a byte-order mark on line 3, which would hide what that line says, so it is read as empty. Delete "
       "that line, type it again and save the file"},
      {"UTF-16 without its mark", unmarkedUtf16,
       "it holds NUL bytes, as UTF-16 saved without its byte-order mark does, so it is read as empty. Save it as "
       "UTF-8"},
      {"UTF-16 big endian without its mark", unmarkedUtf16Be,
       "it holds NUL bytes, as UTF-16 saved without its byte-order mark does, so it is read as empty. Save it as "
       "UTF-8"},
  };
  for (const auto& c : cases) {
    platform::OpenedProfile opened = Read(dir, c.bytes);
    EXPECT_TRUE(opened.unreadable) << c.name;
    EXPECT_EQ(opened.reader->ReadSections(), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(opened.problem, "The configuration file \"" + dir.File("Vessik.ini") + "\" is ignored: " + c.why)
        << c.name;
  }
}

// Only UTF-16's pattern at the start counts: a NUL here and there, or NULs
// after the first 4 KiB, are the reader's business, as before.
TEST(ConfigEncodingTest, AStrayNulIsNotTakenForUtf16) {
  TempDir dir;
  std::string far(static_cast<std::size_t>(platform::kUnmarkedUtf16Window), ';');
  far.append("\n").append(Utf16Le(Widen("[Q]\nexe=y\n")).substr(2));
  for (const std::string& tail : {std::string("; a\0b\n"), far}) {
    platform::OpenedProfile opened = Read(dir, "[P]\nexe=x\n" + tail);
    EXPECT_EQ(opened.problem, "");
    EXPECT_EQ(Loaded(*opened.reader), (std::vector<std::string>{"15", "P|x|"}));
  }
}

TEST(ConfigEncodingTest, Utf16ToUtf8Table) {
  EXPECT_EQ(platform::Utf16ToUtf8(u""), "");
  EXPECT_EQ(platform::Utf16ToUtf8(u"a\u00e9\u20ac\U00010348"), "a\xC3\xA9\xE2\x82\xAC\xF0\x90\x8D\x88");
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, u'\0')), std::string(1, '\0'));
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string{0xD800, 0xD800}), std::nullopt);
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string{0xD800}), std::nullopt);
}

}  // namespace
