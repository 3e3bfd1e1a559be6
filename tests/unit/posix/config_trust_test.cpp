// The configuration trust rule: the file and every folder above it belong to
// root and are writable by nobody else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/posix/console/launch_environment.h"
#include "platform/posix/processes/proc_program_files.h"
#include "platform/posix/trust/config_trust.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::FoldersAbove;
using platform::posix::OpenTrustedFile;
using platform::posix::PathFacts;
using platform::posix::TrustProblem;

struct TrustCase {
  const char* name;
  PathFacts facts;
  bool wantDirectory;
  const char* problem;  // nullptr: trusted
};

class TrustRuleTest : public testing::TestWithParam<TrustCase> {};

TEST_P(TrustRuleTest, Judges) {
  const TrustCase& c = GetParam();
  auto problem = TrustProblem(c.facts, c.wantDirectory, 0);
  if (c.problem) {
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(*problem, c.problem);
  } else {
    EXPECT_FALSE(problem.has_value()) << *problem;
  }
}

PathFacts File(uid_t owner, mode_t mode) { return {"f", false, true, owner, S_IFREG | mode}; }
PathFacts Folder(uid_t owner, mode_t mode) { return {"d", true, false, owner, S_IFDIR | mode}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, TrustRuleTest,
    testing::Values(
        TrustCase{"RootFile644", File(0, 0644), false, nullptr},
        TrustCase{"RootFile600", File(0, 0600), false, nullptr},
        TrustCase{"RootFolder755", Folder(0, 0755), true, nullptr},
        TrustCase{"UserOwnedFile", File(1000, 0644), false, "belongs to user 1000, not to root"},
        TrustCase{"GroupWritableFile", File(0, 0664), false, "is writable by its group (mode 664)"},
        TrustCase{"WorldWritableFile", File(0, 0646), false, "is writable by others (mode 646)"},
        TrustCase{"UserOwnedFolder", Folder(1000, 0755), true, "belongs to user 1000, not to root"},
        TrustCase{"GroupWritableFolder", Folder(0, 0775), true,
                  "is writable by its group (mode 775)"},
        TrustCase{"StickyWorldWritableFolder", Folder(0, 01777), true,
                  "is writable by others (mode 1777)"},
        TrustCase{"FolderWhereFileBelongs", Folder(0, 0755), false, "is not a regular file"},
        TrustCase{"FileWhereFolderBelongs", File(0, 0755), true, "is not a folder"}),
    [](const testing::TestParamInfo<TrustCase>& c) { return std::string(c.param.name); });

TEST(FoldersAboveTest, WalksUpToRoot) {
  EXPECT_EQ(FoldersAbove("/etc/vessik/Vessik.ini"),
            (std::vector<std::string>{"/etc/vessik", "/etc", "/"}));
  EXPECT_EQ(FoldersAbove("/Vessik.ini"), std::vector<std::string>{"/"});
  EXPECT_EQ(FoldersAbove("/etc/vessik/"), (std::vector<std::string>{"/etc", "/"}));
}

TEST(OpenTrustedFileTest, RootsOwnFileInRootsFoldersIsTrusted) {
  struct stat st {};
  if (::stat("/etc/passwd", &st) != 0 || st.st_uid != 0 || (st.st_mode & 022) ||
      ::stat("/etc", &st) != 0 || st.st_uid != 0 || (st.st_mode & 022)) {
    GTEST_SKIP() << "this machine's /etc/passwd is not a root-only file";
  }
  auto file = OpenTrustedFile("/etc/passwd", 0);
  EXPECT_TRUE(file.fd.IsValid());
  EXPECT_EQ(file.problem, "");
}

TEST(OpenTrustedFileTest, MissingFileIsNoProblem) {
  auto file = OpenTrustedFile("/etc/vessik-test-none/Vessik.ini", 0);
  EXPECT_FALSE(file.fd.IsValid());
  EXPECT_EQ(file.problem, "");
}

// A folder others may write, without the sticky bit, lets them replace what
// it holds: nothing below it is trusted, however well the file itself is
// kept; the text names the culprit and the fix, quoted for the shell.
TEST(OpenTrustedFileTest, FolderWritableByOthersAboveIsNamed) {
  posix_test::TempDir dir;
  const std::string shared = dir.File("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const std::string path = dir.Write("shared/Vessik.ini", "[P]\nexe=x\n", 0644);
  auto file = OpenTrustedFile(path, ::geteuid());
  EXPECT_FALSE(file.fd.IsValid());
  EXPECT_NE(file.problem.find("\"" + path + "\" is ignored"), std::string::npos) << file.problem;
  EXPECT_NE(file.problem.find("\"" + shared + "\" is writable by others (mode 777)"), std::string::npos)
      << file.problem;
  EXPECT_NE(file.problem.find("chmod go-w -- '" + shared + "'"), std::string::npos) << file.problem;
}

// A sticky folder others may write (like /tmp) lets them add entries but not
// rename or remove another's: below an entry of the trusted owner the file is
// trusted, and the folder's mode is never named (chmod go-w /tmp would break
// the machine). An entry of another user there is named, with its own fix.
TEST(OpenTrustedFileTest, StickyFolderIsJudgedByItsEntry) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "giving an entry to another user needs root";
  posix_test::TempDir dir;
  const std::string sticky = dir.File("sticky");
  ASSERT_EQ(::mkdir(sticky.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(::mkdir((sticky + "/root").c_str(), 0755), 0);
  const std::string trusted = dir.Write("sticky/root/Vessik.ini", "[P]\nexe=x\n", 0644);
  auto file = OpenTrustedFile(trusted, 0);
  EXPECT_TRUE(file.fd.IsValid()) << file.problem;

  const std::string theirs = sticky + "/theirs";
  ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
  ASSERT_EQ(::chown(theirs.c_str(), 1000, 0), 0);
  const std::string below = dir.Write("sticky/theirs/Vessik.ini", "[P]\nexe=x\n", 0644);
  file = OpenTrustedFile(below, 0);
  EXPECT_FALSE(file.fd.IsValid());
  EXPECT_NE(file.problem.find("\"" + theirs + "\" belongs to user 1000, not to root"), std::string::npos)
      << file.problem;

  // A link of another user's in the sticky folder leads where its owner likes.
  const std::string link = sticky + "/link";
  ASSERT_EQ(::symlink((sticky + "/root").c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), 1000, 0), 0);
  file = OpenTrustedFile(link + "/Vessik.ini", 0);
  EXPECT_FALSE(file.fd.IsValid());
  EXPECT_NE(file.problem.find("\"" + link + "\" belongs to user 1000 and stands in \"" + sticky +
                              "\", which others may write to (mode 1777)"),
            std::string::npos)
      << file.problem;
  EXPECT_NE(file.problem.find("chown -h root -- '" + link + "'"), std::string::npos) << file.problem;
  EXPECT_EQ(file.problem.find("chmod"), std::string::npos) << file.problem;
}

// A file others could write is replaced, not repaired in place: whoever wrote
// it may still hold it open.
TEST(OpenTrustedFileTest, FileItselfIsJudgedFirstAndReplaced) {
  posix_test::TempDir dir;
  std::string path = dir.Write("Vessik.ini", "[P]\nexe=x\n", 0666);
  auto file = OpenTrustedFile(path, ::geteuid());
  EXPECT_NE(file.problem.find("\"" + path + "\" is writable by others (mode 666)"),
            std::string::npos)
      << file.problem;
  EXPECT_NE(file.problem.find("do not repair it in place: read it (cat -- '" + path +
                              "'), then, as root, delete it and make a new one to write the "
                              "configuration into: rm -f -- '" + path + "' && install -m 644 -- /dev/null '" +
                              path + "'"),
            std::string::npos)
      << file.problem;
  EXPECT_EQ(file.problem.find("chmod"), std::string::npos) << file.problem;
}

// A link is judged by where it stands as well as by where it leads: a link
// to a root-only file, placed in a folder others may write, is not trusted.
TEST(OpenTrustedFileTest, LinkInUnsafeFolderToSafeFileIsUntrusted) {
  if (!OpenTrustedFile("/etc/passwd", 0).fd.IsValid()) {
    GTEST_SKIP() << "this machine's /etc/passwd is not a root-only file";
  }
  posix_test::TempDir dir;
  const std::string shared = dir.File("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  std::string link = shared + "/Vessik.ini";
  ASSERT_EQ(::symlink("/etc/passwd", link.c_str()), 0);
  auto file = OpenTrustedFile(link, 0);
  EXPECT_FALSE(file.fd.IsValid());
  EXPECT_NE(file.problem.find("\"" + link + "\" is ignored"), std::string::npos) << file.problem;
}

// A program, like the configuration, is safe only when root alone can change
// it and every folder above it: one in a folder others may write is named
// with the fix; one in a folder of root's own in /tmp is not (/tmp is
// sticky), nor one of root's own elsewhere.
TEST(ProgramFilesTest, ProgramsOthersCanChangeAreNamedWithTheFix) {
  platform::posix::ProcProgramFiles files(platform::posix::kLaunchPath);
  posix_test::TempDir dir;
  const std::string shared = dir.File("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const std::string program = dir.Write("shared/kiosk", "#!/bin/sh\n", 0755);
  const std::string why = files.ChangeableByUsers(program);
  EXPECT_NE(why.find("\"" + shared + "\" is writable by others"), std::string::npos) << why;
  EXPECT_NE(why.find("chown root -- '" + shared + "' && chmod go-w -- '" + shared + "'"), std::string::npos)
      << why;
  struct stat tmp {};
  if (posix_test::IsRoot() && ::stat("/tmp", &tmp) == 0 && tmp.st_uid == 0 && (tmp.st_mode & S_ISVTX) != 0 &&
      dir.Path().rfind("/tmp/", 0) == 0) {
    const std::string inTmp = dir.Write("kiosk", "#!/bin/sh\n", 0755);
    EXPECT_EQ(files.ChangeableByUsers(inTmp), "");
  }
  if (!OpenTrustedFile("/etc/passwd", 0).fd.IsValid()) return;  // not a root-only machine
  const std::string shell = std::filesystem::canonical("/bin/sh").string();
  EXPECT_EQ(files.ChangeableByUsers(shell), "");
}

}  // namespace
