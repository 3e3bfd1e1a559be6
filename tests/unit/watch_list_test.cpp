#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

#include "fakes/fake_console.h"
#include "fakes/fake_profile.h"
#include "supervision/watch_list.h"

namespace {

using fakes::FakeProfile;
using supervision::tRItem;
using supervision::tRList;

struct Loaded {
  std::unique_ptr<tRList> list;
  std::uint16_t delayTicks = 0;
};

const supervision::PosixCommandLineRules kRules;

Loaded Load(FakeProfile profile) {
  Loaded loaded;
  supervision::LoadWatchList(profile, kRules, loaded.list, loaded.delayTicks);
  return loaded;
}

// Entries are made one way, from their settings: none without a name, and
// none whose command line and the program parsed from it could disagree.
static_assert(!std::is_default_constructible_v<tRItem>);
static_assert(!std::is_assignable_v<decltype((std::declval<tRItem&>().CommandLine)), std::string>);
static_assert(!std::is_assignable_v<decltype((std::declval<tRItem&>().Program)), supervision::ProgramRef>);
static_assert(!std::is_assignable_v<decltype((std::declval<tRItem&>().Name)), std::string>);

TEST(WatchListTest, NoFileGivesDefaultDelayAndNoEntries) {
  Loaded loaded = Load(FakeProfile());
  ASSERT_NE(loaded.list, nullptr);
  EXPECT_EQ(loaded.list->Count(), 0u);
  EXPECT_EQ(loaded.delayTicks, 15);
}

TEST(WatchListTest, OptionsSectionInAnyCaseIsNoEntryAndIsRead) {
  for (const char* name : {"OPTIONS", "options", "Options", "oPtIoNs"}) {
    Loaded loaded = Load(FakeProfile({{name, {{"StartDelay", "20"}}},
                                      {"Panel", {{"exe", "C:\\Apps\\panel.exe"}}}}));
    ASSERT_EQ(loaded.list->Count(), 1u) << name;
    EXPECT_EQ(loaded.list->Items(0).CommandLine, "C:\\Apps\\panel.exe");
    EXPECT_EQ(loaded.delayTicks, 5) << name;
  }
}

TEST(WatchListTest, ProgramSectionsBecomeEntriesInFileOrder) {
  Loaded loaded = Load(FakeProfile({{"Zeta", {{"exe", "z.exe"}}},
                                    {"OPTIONS", {{"StartDelay", "0"}}},
                                    {"Alpha", {{"exe", "a.exe"}, {"MForm", "Main"}}},
                                    {"Mid", {{"exe", "m.exe"}, {"other", "ignored"}}}}));
  ASSERT_EQ(loaded.list->Count(), 3u);
  EXPECT_EQ(loaded.list->Items(0).CommandLine, "z.exe");
  EXPECT_EQ(loaded.list->Items(1).CommandLine, "a.exe");
  EXPECT_EQ(loaded.list->Items(1).MFormValue, "Main");
  EXPECT_EQ(loaded.list->Items(2).CommandLine, "m.exe");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(loaded.list->Items(i).MissCount, 0);
  EXPECT_EQ(loaded.delayTicks, 0);
}

// A section name that stands again (letter case aside) still gives an entry
// of its own name; its values are the first section's, as the reader finds
// them by name. Each entry's program is its own command line's.
TEST(WatchListTest, EntriesAreNamedAfterTheirSectionsAndKnowTheirProgram) {
  Loaded loaded = Load(FakeProfile({{"Panel", {{"exe", "/opt/panel/panel --full"}}},
                                    {"Clock", {{"exe", "xclock -digital"}}},
                                    {"panel", {{"exe", "/opt/other"}}},
                                    {"PANEL", {}}}));
  struct Want {
    const char* name;
    const char* section;
    const char* commandLine;
    const char* token;
    bool byFileName;
  };
  const Want wants[] = {{"Panel", "Panel", "/opt/panel/panel --full", "/opt/panel/panel", false},
                        {"Clock", "Clock", "xclock -digital", "xclock", true},
                        {"panel~2", "panel", "/opt/panel/panel --full", "/opt/panel/panel", false},
                        {"PANEL~3", "PANEL", "/opt/panel/panel --full", "/opt/panel/panel", false}};
  ASSERT_EQ(loaded.list->Count(), std::size(wants));
  for (std::size_t i = 0; i < std::size(wants); ++i) {
    const tRItem& entry = loaded.list->Items(i);
    EXPECT_EQ(entry.Name, wants[i].name);
    EXPECT_EQ(entry.Section, wants[i].section);
    EXPECT_EQ(entry.CommandLine, wants[i].commandLine) << wants[i].name;
    EXPECT_EQ(entry.Program.commandLine, entry.CommandLine) << wants[i].name;
    EXPECT_EQ(entry.Program.token, wants[i].token) << wants[i].name;
    EXPECT_EQ(supervision::KnownByFileName(entry.Program), wants[i].byFileName) << wants[i].name;
  }
}

TEST(WatchListTest, SectionWithoutExeGivesEmptyCommandLine) {
  Loaded loaded = Load(FakeProfile({{"Blank", {{"MForm", "x"}}}}));
  ASSERT_EQ(loaded.list->Count(), 1u);
  EXPECT_EQ(loaded.list->Items(0).CommandLine, "");
}

// The service releases the list at stop; every entry goes with it, and with
// each entry the program its last launch started, so no process handle or job
// of a launch outlives the list.
TEST(WatchListTest, ReleaseLetsGoOfWhatEveryEntryStarted) {
  Loaded loaded = Load(FakeProfile({{"A", {{"exe", "a.exe"}}}, {"B", {{"exe", "b.exe"}}}}));
  ASSERT_EQ(loaded.list->Count(), 2u);
  fakes::FakeConsole console;
  for (std::size_t i = 0; i < loaded.list->Count(); ++i) {
    tRItem& entry = loaded.list->Items(i);
    console.earlier[entry.Name] = std::make_shared<fakes::FakeLaunch>();
    entry.Launched = console.FindStarted(entry.Name);
  }
  ASSERT_EQ(console.StartedAlive(), 2);
  supervision::ReleaseWatchList(loaded.list);
  EXPECT_EQ(loaded.list, nullptr);
  EXPECT_EQ(console.StartedAlive(), 0);
}

}  // namespace
