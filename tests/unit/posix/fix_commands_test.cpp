// Every command the Linux service and its check suggest is safe to paste into
// a shell as it stands, whatever the path it names holds: each is run here,
// with the commands it calls replaced by recorders, and must name exactly
// that path and run nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/console/launch_environment.h"
#include "platform/posix/processes/proc_program_files.h"
#include "platform/posix/trust/config_trust.h"
#include "platform/shell_words.h"
#include "posix/posix_test_support.h"

namespace {

using posix_test::TempDir;

// Names a shell would act on if they were pasted unquoted or in double
// quotes: substitutions, quotes of both kinds, separators, a line feed.
const std::vector<std::string> kHostileNames = {
    "plain",
    "with blank",
    "$(touch ran-dollar)",
    "`touch ran-backtick`",
    "it's",
    "say \"hi\"",
    "a;touch ran-semicolon",
    "a&&touch ran-and|x",
    "back\\slash",
    "line\ntouch ran-newline",
    "*",
    "-rf",
};

// Runs `command` in `sandbox` with chown, chmod, rm, install, mv and cat
// recording their arguments, one per line, instead of acting. What they
// recorded; "!" and the status when the shell failed.
std::string RunRecorded(const std::string& command, const std::string& sandbox) {
  const std::string log = sandbox + "/calls";
  std::ofstream(log, std::ios::trunc).close();
  std::string script;
  for (const char* name : {"chown", "chmod", "rm", "install", "mv", "cat"}) {
    script += std::string(name) + "() { printf '%s\\n' " + name + " \"$@\" >>" + platform::ShellQuoted(log) +
              "; printf '%s\\n' -- >>" + platform::ShellQuoted(log) + "; }\n";
  }
  script += command + "\n";
  const std::string scriptPath = sandbox + "/script";
  std::ofstream(scriptPath) << script;
  const int status = std::system(("cd " + platform::ShellQuoted(sandbox) + " && sh " + platform::ShellQuoted(scriptPath)).c_str());
  std::ifstream in(log);
  std::stringstream calls;
  calls << in.rdbuf();
  return status == 0 ? calls.str() : "!" + std::to_string(status) + calls.str();
}

bool NothingElseRan(const std::string& sandbox) {
  for (const char* marker : {"ran-dollar", "ran-backtick", "ran-semicolon", "ran-and", "ran-newline"}) {
    if (::access((sandbox + "/" + marker).c_str(), F_OK) == 0) return false;
  }
  return true;
}

// The command after the last ": " of a text (the paths of these cases hold
// no ": ").
std::string LastCommand(const std::string& text) { return text.substr(text.rfind(": ") + 2); }

class FixCommandsTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_EQ(::mkdir(sandbox_.c_str(), 0700), 0); }
  std::string Sandbox() const { return sandbox_; }
  TempDir dir_;

 private:
  std::string sandbox_ = dir_.File("sandbox");
};

// A folder others may write: chown and chmod name that folder alone.
TEST_P(FixCommandsTest, FolderFixNamesExactlyTheFolder) {
  const std::string folder = dir_.File(GetParam());
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const std::string file = folder + "/Vessik.ini";
  std::ofstream(file) << "[P]\nexe=x\n";
  const std::string problem = platform::posix::OpenTrustedFile(file, ::geteuid()).problem;
  ASSERT_NE(problem, "");
  const std::string calls = RunRecorded(LastCommand(problem), Sandbox());
  EXPECT_EQ(calls, "chown\nroot\n--\n" + folder + "\n--\nchmod\ngo-w\n--\n" + folder + "\n--\n") << problem;
  EXPECT_TRUE(NothingElseRan(Sandbox())) << problem;
}

// The file itself: read it, then replace it; both commands name that file.
TEST_P(FixCommandsTest, FileFixReadsAndReplacesExactlyTheFile) {
  const std::string file = dir_.File(GetParam());
  std::ofstream(file) << "[P]\nexe=x\n";
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  const std::string problem = platform::posix::OpenTrustedFile(file, ::geteuid()).problem;
  const std::string::size_type read = problem.find("(cat -- ");
  ASSERT_NE(read, std::string::npos) << problem;
  const std::string::size_type readEnd = problem.find("), then", read);
  const std::string readCommand = problem.substr(read + 1, readEnd - read - 1);
  EXPECT_EQ(RunRecorded(readCommand, Sandbox()), "cat\n--\n" + file + "\n--\n") << problem;
  EXPECT_EQ(RunRecorded(LastCommand(problem), Sandbox()),
            "rm\n-f\n--\n" + file + "\n--\ninstall\n-m\n644\n--\n/dev/null\n" + file + "\n--\n")
      << problem;
  EXPECT_TRUE(NothingElseRan(Sandbox())) << problem;
}

// A watched program others may change: the check's and the service's text
// replaces it with a copy root owns, naming exactly that file and the copy.
TEST_P(FixCommandsTest, ProgramFixNamesExactlyTheProgram) {
  const std::string program = dir_.File(GetParam());
  std::ofstream(program) << "#!/bin/sh\n";
  ASSERT_EQ(::chmod(program.c_str(), 0777), 0);
  platform::posix::ProcProgramFiles files(platform::posix::kLaunchPath);
  const std::string why = files.ChangeableByUsers(program);
  ASSERT_NE(why, "");
  EXPECT_EQ(RunRecorded(LastCommand(why), Sandbox()),
            "install\n-o\nroot\n-m\n755\n--\n" + program + "\n" + program + ".new\n--\nmv\n-f\n--\n" + program +
                ".new\n" + program + "\n--\n")
      << why;
  EXPECT_TRUE(NothingElseRan(Sandbox())) << why;
}

// A link of another user's in a sticky folder: chown -h names that link.
TEST_P(FixCommandsTest, StickyEntryFixNamesExactlyTheEntry) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "giving an entry to another user needs root";
  const std::string sticky = dir_.File("sticky");
  const std::string target = dir_.File("target");
  ASSERT_EQ(::mkdir(sticky.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  std::ofstream(target + "/Vessik.ini") << "[P]\nexe=x\n";
  const std::string entry = sticky + "/" + GetParam();
  ASSERT_EQ(::symlink(target.c_str(), entry.c_str()), 0);
  ASSERT_EQ(::lchown(entry.c_str(), 1000, 0), 0);
  const std::string problem = platform::posix::OpenTrustedFile(entry + "/Vessik.ini", 0).problem;
  ASSERT_NE(problem, "");
  EXPECT_EQ(RunRecorded(LastCommand(problem), Sandbox()), "chown\n-h\nroot\n--\n" + entry + "\n--\n")
      << problem;
  EXPECT_TRUE(NothingElseRan(Sandbox())) << problem;
}

INSTANTIATE_TEST_SUITE_P(Names, FixCommandsTest, testing::ValuesIn(kHostileNames),
                         [](const testing::TestParamInfo<std::string>& param) {
                           return "Name" + std::to_string(param.index);
                         });

TEST(ShellQuotedTest, SplitsBackToTheSameWord) {
  for (const std::string& name : kHostileNames) {
    EXPECT_EQ(platform::SplitShellWords("x " + platform::ShellQuoted(name)),
              (std::vector<std::string>{"x", name}));
  }
}

}  // namespace
