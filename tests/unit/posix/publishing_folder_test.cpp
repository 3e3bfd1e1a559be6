// Where the service writes a published file: folders of root or of a system
// account that nobody else may write, and root's sticky folders (like /tmp)
// for root's and system accounts' entries. A folder a login account owns or
// may write is refused, and the file is written through the folder's
// descriptor, beside its target under a name that is never blocked.
#include "platform/posix/service_host/publishing_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/service_host/run_folder_published_files.h"
#include "platform/posix/trust/login_accounts.h"
#include "posix/posix_test_support.h"

namespace {

using platform::LinuxPathFault;
using platform::LinuxTrustFix;
using posix_test::TempDir;

constexpr uid_t kSystemUid = 100;  // below UID_MIN: the node exporter's "prometheus", say
constexpr uid_t kLoginUid = 1000;
constexpr uid_t kFirstLoginUid = 1000;

// A folder made under the test's own, with its owner and mode.
struct Folder {
  const char* name;
  uid_t owner;
  mode_t mode;
};

struct Case {
  const char* name;
  std::vector<Folder> folders;  // each inside the one before
  bool fileThere;               // the file exists (root's) before the write
  const char* refusedAt;        // the last part of the refused step's path; null: written
  LinuxPathFault fault;
  LinuxTrustFix fix;
};

const Case kCases[] = {
    {"root's folder", {{"m", 0, 0755}}, false, nullptr, {}, {}},
    {"a system account's folder, as the node exporter's", {{"prom", 0, 0755}, {"node-exporter", kSystemUid, 0755}},
     true, nullptr, {}, {}},
    {"a system account's folder above root's", {{"lib", kSystemUid, 0755}, {"m", 0, 0755}}, false, nullptr, {}, {}},
    {"root's sticky folder, the file in it", {{"tmp", 0, 01777}}, false, nullptr, {}, {}},
    {"root's folder in root's sticky folder", {{"tmp", 0, 01777}, {"m", 0, 0755}}, false, nullptr, {}, {}},
    {"a login account's folder", {{"home", kLoginUid, 0755}}, false, "home", LinuxPathFault::WrongOwner,
     LinuxTrustFix::FolderToRoot},
    {"a login account's folder above root's", {{"home", kLoginUid, 0755}, {"m", 0, 0755}}, false, "home",
     LinuxPathFault::WrongOwner, LinuxTrustFix::FolderToRoot},
    {"root's folder its group may write", {{"m", 0, 0775}}, false, "m", LinuxPathFault::WritableByGroup,
     LinuxTrustFix::FolderToRoot},
    {"a system account's folder all may write", {{"m", kSystemUid, 0777}}, false, "m", LinuxPathFault::WritableByOthers,
     LinuxTrustFix::FolderToRoot},
    {"a login account's folder in root's sticky folder", {{"tmp", 0, 01777}, {"m", kLoginUid, 0755}}, false, "m",
     LinuxPathFault::OthersEntryInSharedFolder, LinuxTrustFix::EntryToRoot},
    {"a sticky folder of a login account's", {{"tmp", kLoginUid, 01777}}, false, "tmp", LinuxPathFault::WrongOwner,
     LinuxTrustFix::FolderToRoot},
};

// Makes the case's folders in `dir`; the path of the file in the last one.
std::string Arrange(const TempDir& dir, const Case& c) {
  std::string path = dir.Path();
  for (const Folder& folder : c.folders) {
    path += "/" + std::string(folder.name);
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chown(path.c_str(), folder.owner, 0), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), folder.mode), 0) << path;
  }
  const std::string file = path + "/vessik.prom";
  if (c.fileThere) std::ofstream(file) << "old\n";
  return file;
}

TEST(PublishingFolderTest, SystemAccountsAndSharedFoldersAsTheRuleSays) {
  if (!posix_test::IsRoot()) GTEST_SKIP() << "folders of other accounts need root";
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string file = Arrange(dir, c);
    const platform::posix::PublishingFolder folder = platform::posix::OpenPublishingFolder(file, kFirstLoginUid);
    platform::posix::PosixPublishedFiles files(kFirstLoginUid);
    const std::string problem = files.Replace(file, "vessik_up 1\n");
    if (c.refusedAt == nullptr) {
      EXPECT_FALSE(folder.refused) << c.name << ": " << folder.refused->path;
      EXPECT_EQ(problem, "") << c.name;
      EXPECT_EQ(posix_test::ReadFile(file), "vessik_up 1\n") << c.name;
      struct stat st {};
      EXPECT_EQ(::stat(file.c_str(), &st), 0) << c.name;
      EXPECT_EQ(st.st_uid, 0u) << c.name;
      EXPECT_EQ(st.st_mode & 07777, 0644u) << c.name;
      continue;
    }
    ASSERT_TRUE(folder.refused) << c.name;
    EXPECT_FALSE(folder.fd) << c.name;
    const std::string& step = folder.refused->path;
    EXPECT_EQ(step.substr(step.rfind('/') + 1), c.refusedAt) << c.name;
    EXPECT_EQ(folder.refused->why.fault, c.fault) << c.name;
    EXPECT_EQ(folder.refused->fix, c.fix) << c.name;
    EXPECT_NE(problem.find("so others can change what \"" + file + "\" holds"), std::string::npos) << problem;
    EXPECT_EQ(::access(file.c_str(), F_OK), -1) << c.name << ": nothing is written";
  }
}

// A link at the file's name is replaced, never followed; a folder planted at
// the usual temporary name does not block the write.
TEST(PublishingFolderTest, NeitherALinkNorATakenTemporaryNameMisleadsTheWrite) {
  TempDir dir;
  const std::string target = dir.Write("elsewhere", "keep\n");
  const std::string file = dir.File("vessik.prom");
  ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
  ASSERT_EQ(::mkdir((file + ".new").c_str(), 0755), 0);
  std::ofstream(file + ".new/inside") << "x";
  platform::posix::PosixPublishedFiles files(kFirstLoginUid);
  ASSERT_EQ(files.Replace(file, "vessik_up 1\n"), "");
  ASSERT_EQ(files.Replace(file, "vessik_up 0\n"), "");
  EXPECT_EQ(posix_test::ReadFile(file), "vessik_up 0\n");
  EXPECT_EQ(posix_test::ReadFile(target), "keep\n");
  struct stat st {};
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

// What stands at a published file's name: a regular file's first bytes;
// a link, a folder or a FIFO as something else, neither followed nor waited on.
TEST(PublishingFolderTest, PeekTellsWhatStandsAtAPath) {
  using Kind = platform::FileAtPath::Kind;
  TempDir dir;
  const std::string target = dir.Write("elsewhere", "# HELP vessik_up 1\n");
  ASSERT_EQ(::symlink(target.c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  dir.Write("empty", "");
  const struct {
    const char* name;
    Kind kind;
    const char* head;
  } cases[] = {
      {"elsewhere", Kind::File, "# HELP"}, {"empty", Kind::File, ""},   {"missing", Kind::Nothing, ""},
      {"link", Kind::Other, ""},           {"folder", Kind::Other, ""}, {"fifo", Kind::Other, ""},
  };
  platform::posix::PosixPublishedFiles files(kFirstLoginUid);
  for (const auto& c : cases) {
    const platform::FileAtPath there = files.Peek(dir.File(c.name), 6);
    EXPECT_EQ(there.kind, c.kind) << c.name;
    EXPECT_EQ(there.head, c.head) << c.name;
  }
}

TEST(LoginAccountsTest, FirstLoginUidAsLoginDefsSaysIt) {
  TempDir dir;
  const struct {
    const char* name;
    const char* text;
    uid_t expected;
  } cases[] = {
      {"Debian's", "# comment\nUID_MIN\t\t\t 1000\nUID_MAX\t\t\t60000\n", 1000},
      {"another", "UID_MIN 500\n", 500},
      {"commented out", "#UID_MIN 500\n", 1000},
      {"not a number", "UID_MIN lots\n", 1000},
      {"the last one counts", "UID_MIN 500\nUID_MIN 2000\n", 2000},
      {"empty", "", 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::posix::FirstLoginUid(dir.Write("login.defs", c.text)), c.expected) << c.name;
  }
  EXPECT_EQ(platform::posix::FirstLoginUid(dir.File("missing")), 1000u);
  EXPECT_TRUE(platform::posix::IsSystemAccount(0, 1000));
  EXPECT_TRUE(platform::posix::IsSystemAccount(999, 1000));
  EXPECT_FALSE(platform::posix::IsSystemAccount(1000, 1000));
}

}  // namespace
