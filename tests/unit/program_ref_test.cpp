/*
 * Checks how ParseProgram turns a command line into a program token, a name to match processes by
 * and a working directory. One row type serves two suites, as the Windows and POSIX rules differ
 * in quoting, separators and the added extension. The Windows rules work with a Shift-JIS code
 * page, so a backslash byte inside a two-byte character must not split the path.
 */
#include <gtest/gtest.h>

#include "fakes/test_code_pages.h"
#include "supervision/command_line_rules.h"
#include "supervision/program_ref.h"

namespace {

using supervision::ParseProgram;

// Has to be defined before kWindows, which is built from it: objects in one file are initialized
// in the order of their definitions.
const fakes::Cp932CodePage kShiftJis;
const supervision::WindowsCommandLineRules kWindows(kShiftJis);
const supervision::PosixCommandLineRules kPosix;

// What one command line should yield. For "C:\Apps.d\panel -x" under the Windows rules the token
// is C:\Apps.d\panel, the match name gains ".exe" because the dot in the folder is no extension,
// and the directory is C:\Apps.d.
struct ProgramCase {
  const char* commandLine;
  const char* token;
  const char* matchName;
  // Empty when the token names no folder, as with "notepad". A root keeps its separator:
  // C:\panel.exe gives "C:\", while the drive-relative C:panel.exe gives "C:".
  std::optional<std::string> directory;
};

class WindowsProgramTest : public testing::TestWithParam<ProgramCase> {};

// The command line is added to each check because the rows have no name that would tell which one
// failed.
TEST_P(WindowsProgramTest, TokenMatchNameAndDirectory) {
  const ProgramCase& c = GetParam();
  supervision::ProgramRef ref = ParseProgram(c.commandLine, kWindows);
  EXPECT_EQ(ref.token, c.token) << c.commandLine;
  EXPECT_EQ(ref.matchName, c.matchName) << c.commandLine;
  EXPECT_EQ(ref.workingDirectory, c.directory) << c.commandLine;
  // The flag and the optional must agree, also for an empty token, where both say there is no
  // directory.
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

// No extension is added here, so "panel" matches as "panel". An unclosed single quote stays in the
// token as an ordinary character and the token ends at the space, giving '/opt/unclosed with the
// directory '/opt; under the Windows rules an open double quote is dropped and the token runs to
// the end of the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, PosixProgramTest,
    testing::Values(ProgramCase{"/usr/bin/panel --x", "/usr/bin/panel", "/usr/bin/panel", "/usr/bin"},
                    ProgramCase{"/panel", "/panel", "/panel", "/"},
                    ProgramCase{"panel -x", "panel", "panel", std::nullopt},
                    ProgramCase{"'/opt/my app/run' -x", "/opt/my app/run", "/opt/my app/run", "/opt/my app"},
                    ProgramCase{"'/opt/unclosed x", "'/opt/unclosed", "'/opt/unclosed", "'/opt"},
                    ProgramCase{"", "", "", std::nullopt}));

}  // namespace
