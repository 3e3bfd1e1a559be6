#include <gtest/gtest.h>

#include "fakes/fake_program_files.h"
#include "fakes/test_code_pages.h"
#include "supervision/command_line_rules.h"
#include "supervision/process_index.h"
#include "supervision/program_ref.h"

namespace {

using supervision::ParseProgram;

const fakes::Cp932CodePage kShiftJis;
const fakes::Cp1252CodePage kWestern;
const supervision::WindowsCommandLineRules kWindows(kShiftJis);
const supervision::WindowsCommandLineRules kWindowsWestern(kWestern);
const supervision::PosixCommandLineRules kPosix;

struct ProgramCase {
  const char* commandLine;
  const char* token;
  const char* matchName;
  std::optional<std::string> directory;
};

class WindowsProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(WindowsProgramTest, TokenMatchNameAndDirectory) {
  const ProgramCase& c = GetParam();
  supervision::ProgramRef ref = ParseProgram(c.commandLine, kWindows);
  EXPECT_EQ(ref.token, c.token) << c.commandLine;
  EXPECT_EQ(ref.matchName, c.matchName) << c.commandLine;
  EXPECT_EQ(ref.workingDirectory, c.directory) << c.commandLine;
  EXPECT_EQ(ref.hasDirectory, c.directory.has_value()) << c.commandLine;
}

// "\x95\x5C" is a Shift-JIS character whose trail byte is a backslash.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsProgramTest,
    testing::Values(
        ProgramCase{"C:\\Apps\\panel.exe", "C:\\Apps\\panel.exe", "C:\\Apps\\panel.exe", "C:\\Apps"},
        ProgramCase{"C:\\panel.exe", "C:\\panel.exe", "C:\\panel.exe", "C:\\"},
        ProgramCase{"C:panel.exe", "C:panel.exe", "C:panel.exe", "C:"},
        ProgramCase{"\\\\host\\share\\panel.exe", "\\\\host\\share\\panel.exe",
                    "\\\\host\\share\\panel.exe", "\\\\host\\share"},
        ProgramCase{"\\panel.exe", "\\panel.exe", "\\panel.exe", "\\"},
        ProgramCase{"panel.exe", "panel.exe", "panel.exe", std::nullopt},
        ProgramCase{"C:\\Apps\\panel.exe /min", "C:\\Apps\\panel.exe", "C:\\Apps\\panel.exe", "C:\\Apps"},
        ProgramCase{"C:\\Apps\\panel.exe /log D:\\x.txt", "C:\\Apps\\panel.exe", "C:\\Apps\\panel.exe",
                    "C:\\Apps"},
        ProgramCase{"\"C:\\Program Files\\App\\app.exe\" /x", "C:\\Program Files\\App\\app.exe",
                    "C:\\Program Files\\App\\app.exe", "C:\\Program Files\\App"},
        ProgramCase{"\"C:\\open ended", "C:\\open ended", "C:\\open ended.exe", "C:\\"},
        ProgramCase{"  C:\\a\\b.exe\t-x", "C:\\a\\b.exe", "C:\\a\\b.exe", "C:\\a"},
        ProgramCase{"notepad", "notepad", "notepad.exe", std::nullopt},
        ProgramCase{"notepad.exe /p x.txt", "notepad.exe", "notepad.exe", std::nullopt},
        ProgramCase{"C:\\Apps.d\\panel -x", "C:\\Apps.d\\panel", "C:\\Apps.d\\panel.exe", "C:\\Apps.d"},
        ProgramCase{"", "", "", std::nullopt},
        ProgramCase{"\"\" arg", "", "", std::nullopt},
        ProgramCase{"C:\\Apps\\\x95\x5C.exe", "C:\\Apps\\\x95\x5C.exe", "C:\\Apps\\\x95\x5C.exe", "C:\\Apps"},
        ProgramCase{"C:\\\x95\x5C\\panel.exe", "C:\\\x95\x5C\\panel.exe", "C:\\\x95\x5C\\panel.exe",
                    "C:\\\x95\x5C"},
        ProgramCase{"\x95\x5C.exe", "\x95\x5C.exe", "\x95\x5C.exe", std::nullopt}));

class PosixProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(PosixProgramTest, TokenAndDirectory) {
  const ProgramCase& c = GetParam();
  supervision::ProgramRef ref = ParseProgram(c.commandLine, kPosix);
  EXPECT_EQ(ref.token, c.token) << c.commandLine;
  EXPECT_EQ(ref.matchName, c.matchName) << c.commandLine;
  EXPECT_EQ(ref.workingDirectory, c.directory) << c.commandLine;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PosixProgramTest,
    testing::Values(ProgramCase{"/usr/bin/panel --x", "/usr/bin/panel", "/usr/bin/panel", "/usr/bin"},
                    ProgramCase{"/panel", "/panel", "/panel", "/"},
                    ProgramCase{"panel -x", "panel", "panel", std::nullopt},
                    ProgramCase{"'/opt/my app/run' -x", "/opt/my app/run", "/opt/my app/run", "/opt/my app"},
                    ProgramCase{"'/opt/unclosed x", "'/opt/unclosed", "'/opt/unclosed", "'/opt"},
                    ProgramCase{"", "", "", std::nullopt}));

struct MatchCase {
  const char* commandLine;
  std::vector<std::string> processes;
  bool found;
};

class ProcessIndexTest : public testing::TestWithParam<MatchCase> {};

TEST_P(ProcessIndexTest, FindsTheProgram) {
  const MatchCase& c = GetParam();
  supervision::ProcessList list;
  for (const auto& name : c.processes) list.push_back({name, 1});
  supervision::ProcessIndex index(list, kWindowsWestern);
  const supervision::ProgramRef program = ParseProgram(c.commandLine, kWindowsWestern);
  fakes::FakeProgramFiles files;
  files.Exists(program.candidates);
  EXPECT_EQ(index.Runs(program, files), c.found) << c.commandLine;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessIndexTest,
    testing::Values(
        MatchCase{"c:\\apps\\panel.exe", {"System Idle Process", "C:\\Apps\\PANEL.EXE"}, true},
        MatchCase{"C:\\Apps\\panel.exe", {"C:\\Other\\panel.exe"}, false},
        MatchCase{"C:\\Apps\\panel.exe /min", {"C:\\Apps\\panel.exe"}, true},
        MatchCase{"\"C:\\Program Files\\App\\app.exe\" /x", {"C:\\Program Files\\App\\APP.exe"}, true},
        MatchCase{"notepad.exe", {"C:\\Windows\\notepad.exe"}, true},
        MatchCase{"NOTEPAD", {"C:\\Windows\\notepad.exe"}, true},
        MatchCase{"notepad", {"C:\\Windows\\notepad.com"}, false},
        MatchCase{"C:\\Apps\\panel", {"C:\\Apps\\panel.exe"}, true},
        // A process that could not be opened is listed by file name only.
        MatchCase{"C:\\Apps\\panel.exe", {"panel.exe"}, false},
        MatchCase{"panel.exe", {"panel.exe"}, true},
        MatchCase{"", {"C:\\a.exe", ""}, true},
        MatchCase{"", {"C:\\a.exe"}, false},
        MatchCase{"C:\\Apps\\panel.exe", {}, false},
        // Letters beyond ASCII fold as the code page pairs them.
        MatchCase{"C:\\\xC4pfel\\\xE9t\xE9.exe", {"c:\\\xE4PFEL\\\xC9T\xC9.EXE"}, true},
        MatchCase{"C:\\\x8A" "a.exe", {"C:\\\x9A" "A.exe"}, true},
        MatchCase{"C:\\\xD7.exe", {"C:\\\xF7.exe"}, false}));

// POSIX names are bytes: only ASCII letters fold, so a process is the
// program exactly when its path is spelt the same apart from those.
TEST(PosixRulesTest, NamesCompareAsBytesApartFromAsciiCase) {
  supervision::ProcessList list{{"/Opt/PANEL.Exe", 1}, {"/opt/\xC9t\xC9", 2}};
  supervision::ProcessIndex index(list, kPosix);
  fakes::FakeProgramFiles files;
  for (const char* path : {"/opt/panel.exe", "/OPT/\xC9T\xC9", "/opt/\xE9t\xE9", "/opt/panel"}) {
    files.Exists({path});
  }
  EXPECT_TRUE(index.Runs(ParseProgram("/opt/panel.exe", kPosix), files));
  EXPECT_TRUE(index.Runs(ParseProgram("/OPT/\xC9T\xC9", kPosix), files));
  EXPECT_FALSE(index.Runs(ParseProgram("/opt/\xE9t\xE9", kPosix), files));
  EXPECT_FALSE(index.Runs(ParseProgram("/opt/panel", kPosix), files));
  EXPECT_EQ(kPosix.NameKey(""), "");
}

}  // namespace
