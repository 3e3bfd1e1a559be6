// Which running processes are an entry's program. Windows: any spelling of
// the program's file counts (a junction or a drive letter mapped to a folder
// on either side, other letter case, forward slashes, an 8.3 short name, a
// hard link of the same name) and a look-alike does not; only processes of
// the file's name are asked for the file's identity. POSIX: the whole
// resolved path picks the processes. The fake program files stand in for
// the file system: a process's image is the file the test says it runs.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/fake_program_files.h"
#include "fakes/test_code_pages.h"
#include "supervision/command_line_rules.h"
#include "supervision/process_index.h"
#include "supervision/program_ref.h"

namespace {

using supervision::ParseProgram;

const fakes::Cp1252CodePage kWestern;
const supervision::WindowsCommandLineRules kWindows(kWestern);
const supervision::PosixCommandLineRules kPosix;

// The files of the table, by the canonical path Resolve gives them.
const char kPanel[] = "C:\\Apps\\panel.exe";
const char kControl[] = "C:\\Program Files\\Control Panel.exe";
const char kControlShort[] = "C:\\PROGRA~1\\CONTRO~1.EXE";
const char kJunction[] = "C:\\Link\\panel.exe";  // C:\Link is a junction to C:\Apps
const char kSubst[] = "S:\\panel.exe";           // S: is C:\Apps (subst)
// What a process runs when it is not the entry's file.
const char kAnotherFile[] = "another file";

struct Process {
  const char* name;  // as the process list gives it
  const char* runs;  // the file its image is
};

struct SameFileCase {
  const char* name;
  const char* commandLine;
  std::map<std::string, std::string> files;       // spelling -> canonical path
  std::map<std::string, std::string> shortPaths;  // canonical path -> 8.3 path
  std::vector<Process> processes;
  bool running;
  int identityLookups;  // processes whose file's identity was asked for
};

void PrintTo(const SameFileCase& c, std::ostream* out) { *out << c.name; }

const std::map<std::string, std::string> kPanelFile{{kPanel, kPanel}};
const std::map<std::string, std::string> kControlFile{{kControl, kControl}};
const std::map<std::string, std::string> kControlShortName{{kControl, kControlShort}};

struct World {
  supervision::ProcessList list;
  fakes::FakeProgramFiles files;

  World(const std::vector<Process>& processes, const std::map<std::string, std::string>& spellings,
        const std::map<std::string, std::string>& shortPaths) {
    files.files = spellings;
    files.shortPaths = shortPaths;
    std::uint32_t pid = 1;
    for (const Process& process : processes) {
      list.push_back({process.name, pid});
      files.images[pid++] = process.runs;
    }
  }
};

class SameFileTest : public testing::TestWithParam<SameFileCase> {};

TEST_P(SameFileTest, CountsTheFileBySpellingAndIdentity) {
  const SameFileCase& c = GetParam();
  World w(c.processes, c.files, c.shortPaths);
  supervision::ProcessIndex index(w.list, kWindows);
  EXPECT_EQ(index.Runs(ParseProgram(c.commandLine, kWindows), w.files), c.running);
  EXPECT_EQ(w.files.identityLookups, c.identityLookups);
}

// "\xC4" and "\xE4" are a letter-case pair of Windows-1252; "\xD7" and "\xF7"
// (multiplication and division signs) are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameFileTest,
    testing::Values(
        SameFileCase{"TheSamePath", kPanel, kPanelFile, {},
                     {{"System Idle Process", kAnotherFile}, {kPanel, kPanel}}, true, 1},
        SameFileCase{"OtherLetterCase", "c:\\apps\\PANEL", {{"c:\\apps\\PANEL.exe", kPanel}}, {},
                     {{"C:\\APPS\\Panel.EXE", kPanel}}, true, 1},
        SameFileCase{"ForwardSlashesAndDots", "C:/Apps/./panel.exe /min", {{"C:/Apps/./panel.exe", kPanel}}, {},
                     {{kPanel, kPanel}}, true, 1},
        SameFileCase{"ProcessThroughAJunction", kPanel, kPanelFile, {}, {{kJunction, kPanel}}, true, 1},
        SameFileCase{"ProcessThroughASubstDrive", kPanel, kPanelFile, {}, {{kSubst, kPanel}}, true, 1},
        SameFileCase{"ProcessThroughAShare", kPanel, kPanelFile, {}, {{"\\\\host\\c$\\Apps\\panel.exe", kPanel}},
                     true, 1},
        SameFileCase{"EntryThroughAJunction", kJunction, {{kJunction, kJunction}}, {}, {{kPanel, kJunction}},
                     true, 1},
        SameFileCase{"EntryThroughASubstDrive", kSubst, {{kSubst, kSubst}}, {}, {{kPanel, kSubst}}, true, 1},
        SameFileCase{"HardLinkOfTheSameName", kPanel, kPanelFile, {}, {{"D:\\Other\\panel.exe", kPanel}}, true,
                     1},
        SameFileCase{"ListedByFileNameOnly", kPanel, kPanelFile, {}, {{"panel.exe", kPanel}}, true, 1},
        SameFileCase{"LookAlikeInAnotherFolder", kPanel, kPanelFile, {}, {{"C:\\Other\\panel.exe", kAnotherFile}},
                     false, 1},
        SameFileCase{"LookAlikeAtTheSamePath", kPanel, kPanelFile, {}, {{kPanel, kAnotherFile}}, false, 1},
        SameFileCase{"LookAlikeBesideTheProgram", kPanel, kPanelFile, {},
                     {{"C:\\Other\\panel.exe", kAnotherFile}, {kJunction, kPanel}}, true, 2},
        SameFileCase{"OtherNamesAreNeverAsked", kPanel, kPanelFile, {},
                     {{"C:\\Apps\\helper.exe", kAnotherFile}, {"C:\\Apps\\panel.com", kAnotherFile},
                      {"C:\\Apps\\panel.exe.bak", kAnotherFile}, {kPanel, kPanel}},
                     true, 1},
        SameFileCase{"HardLinkOfAnotherNameIsAnotherProgram", kPanel, kPanelFile, {},
                     {{"C:\\Apps\\tool.exe", kPanel}}, false, 0},
        SameFileCase{"FileThatDoesNotExist", kPanel, {}, {}, {{kPanel, kPanel}}, false, 0},
        // A process whose long name could not be read carries its 8.3 name;
        // the entry's own short name finds it, the identity proves it.
        SameFileCase{"ProcessByTheShortName", "\"C:\\Program Files\\Control Panel.exe\" /x", kControlFile,
                     kControlShortName, {{kControlShort, kControl}}, true, 1},
        SameFileCase{"ProcessByTheShortFileNameOnly", kControlShort, {{kControlShort, kControl}},
                     kControlShortName, {{"CONTRO~1.EXE", kControl}}, true, 1},
        SameFileCase{"EntryByTheShortName", kControlShort, {{kControlShort, kControl}}, kControlShortName,
                     {{kControl, kControl}}, true, 1},
        // The same short name in another folder can be any file there.
        SameFileCase{"ShortNameInAnotherFolder", "\"C:\\Program Files\\Control Panel.exe\"", kControlFile,
                     kControlShortName, {{"D:\\Tools\\CONTRO~1.EXE", kAnotherFile}}, false, 1},
        // Another short name of the folder belongs to another file.
        SameFileCase{"AnotherShortNameOfTheFolder", "\"C:\\Program Files\\Control Panel.exe\"", kControlFile,
                     kControlShortName, {{"C:\\PROGRA~1\\CONTRO~2.EXE", kAnotherFile}}, false, 0},
        SameFileCase{"NoShortNameKept", "\"C:\\Program Files\\Control Panel.exe\"", kControlFile, {},
                     {{kControlShort, kControl}}, false, 0},
        SameFileCase{"LettersBeyondAsciiFold", "C:\\\xC4pfel\\\xE9t\xE9.exe",
                     {{"C:\\\xC4pfel\\\xE9t\xE9.exe", "C:\\\xC4pfel\\\xE9t\xE9.exe"}}, {},
                     {{"c:\\\xE4PFEL\\\xC9T\xC9.EXE", "C:\\\xC4pfel\\\xE9t\xE9.exe"}}, true, 1},
        SameFileCase{"SignsAreNoLetters", "C:\\\xD7.exe", {{"C:\\\xD7.exe", "C:\\\xD7.exe"}}, {},
                     {{"C:\\\xF7.exe", "C:\\\xD7.exe"}}, false, 0},
        // Known by file name alone: any process of that name, never asked.
        SameFileCase{"BareNameAnyFolder", "notepad", {}, {}, {{"C:\\Windows\\notepad.exe", kAnotherFile}}, true,
                     0},
        SameFileCase{"BareNameOtherExtension", "notepad", {}, {}, {{"C:\\Windows\\notepad.com", kAnotherFile}},
                     false, 0},
        SameFileCase{"EmptyCommandLine", "", {}, {}, {{"C:\\a.exe", kAnotherFile}, {"", kAnotherFile}}, true, 0},
        SameFileCase{"EmptyCommandLineNoEmptyName", "", {}, {}, {{"C:\\a.exe", kAnotherFile}}, false, 0}),
    [](const testing::TestParamInfo<SameFileCase>& c) { return std::string(c.param.name); });

// Every process that runs the file, by its long or its short name, once
// each and in list order.
TEST(SameFileTest, MatchesListsEverySpellingOnce) {
  World w({{kControlShort, kControl},
           {"C:\\Other\\Control Panel.exe", kAnotherFile},
           {"\\\\host\\c$\\Program Files\\Control Panel.exe", kControl},
           {"S:\\CONTRO~1.EXE", kControl}},
          kControlFile, kControlShortName);
  supervision::ProcessIndex index(w.list, kWindows);
  std::optional<platform::ResolvedProgram> file;
  const auto found = index.Matches(ParseProgram(kControl, kWindows), w.files, file);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0]->pid, 1u);
  EXPECT_EQ(found[1]->pid, 3u);
  EXPECT_EQ(found[2]->pid, 4u);
  EXPECT_EQ(w.files.resolutions, 1);
}

// POSIX names are bytes: only ASCII letters fold. The whole path picks the
// processes, as /proc resolves every image's links: a hard link at another
// path is not asked about.
TEST(PosixRulesTest, TheWholePathComparesAsBytesApartFromAsciiCase) {
  World w({{"/Opt/PANEL.Exe", "/opt/panel.exe"},
           {"/opt/\xC9t\xC9", "/OPT/\xC9T\xC9"},
           {"/srv/panel", "/opt/panel"}},
          {{"/opt/panel.exe", "/opt/panel.exe"},
           {"/OPT/\xC9T\xC9", "/OPT/\xC9T\xC9"},
           {"/opt/\xE9t\xE9", "/opt/\xE9t\xE9"},
           {"/opt/panel", "/opt/panel"}},
          {});
  supervision::ProcessIndex index(w.list, kPosix);
  EXPECT_TRUE(index.Runs(ParseProgram("/opt/panel.exe", kPosix), w.files));
  EXPECT_TRUE(index.Runs(ParseProgram("/OPT/\xC9T\xC9", kPosix), w.files));
  EXPECT_FALSE(index.Runs(ParseProgram("/opt/\xE9t\xE9", kPosix), w.files));
  EXPECT_FALSE(index.Runs(ParseProgram("/opt/panel", kPosix), w.files));
  EXPECT_EQ(w.files.identityLookups, 2);
  EXPECT_EQ(kPosix.NameKey(""), "");
}

}  // namespace
