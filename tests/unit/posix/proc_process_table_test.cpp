// The /proc process table against this machine's own processes.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/processes/proc_names.h"
#include "platform/text.h"
#include "platform/posix/processes/proc_process_table.h"
#include "posix/posix_test_support.h"

namespace {

using platform::ProcessRecord;
using platform::posix::ProcProcessTable;
using posix_test::Child;
using posix_test::TempDir;

struct Item {
  std::uint32_t pid;
  std::string name;
};

// One walk as the supervision tick makes it: the path when it can be read,
// empty when the process opens but its path does not, else the record's name.
std::vector<Item> Snapshot() {
  ProcProcessTable table;
  std::vector<Item> items;
  const std::unique_ptr<platform::ProcessSnapshot> snapshot = table.TakeSnapshot();
  // No snapshot looks like an empty list, so the tests' checks that a pid was found fail instead
  // of crashing.
  if (!snapshot) return items;
  ProcessRecord record;
  while (snapshot->Next(record)) {
    const platform::ImagePath path = snapshot->ReadImagePath(record);
    using Outcome = platform::ImagePath::Outcome;
    // Only NotOpened falls back to the record's name. Other outcomes use the path text even when
    // it is empty, which is how zombies and kernel threads come to have the name "".
    items.push_back({record.pid, path.outcome == Outcome::NotOpened ? record.exeFile : path.text});
  }
  return items;
}

// The result points into `items` and is valid only while that vector lives unchanged.
const Item* Find(const std::vector<Item>& items, pid_t pid) {
  for (const Item& item : items) {
    if (item.pid == static_cast<std::uint32_t>(pid)) return &item;
  }
  return nullptr;
}

// Resolves symbolic links, because /bin itself is a link on many systems and the exe link of a
// process names the resolved file.
std::string SleepBinary() { return std::filesystem::canonical("/bin/sleep").string(); }

TEST(ProcProcessTableTest, TwoInstancesGiveTwoItemsWithTheirPath) {
  TempDir dir;
  std::string helper = dir.File("panel-helper");
  posix_test::CopyFile(SleepBinary(), helper, 0755);
  // The first argument is a bare name, so the full path expected below cannot have come from the
  // command line.
  Child first(helper, {"panel-helper", "300"});
  Child second(helper, {"panel-helper", "300"});
  // Until its exec, the forked child still has the test binary as its exe, and an early snapshot
  // would list that path.
  ASSERT_TRUE(posix_test::WaitForExe(first.Pid(), helper));
  ASSERT_TRUE(posix_test::WaitForExe(second.Pid(), helper));
  std::vector<Item> items = Snapshot();
  ASSERT_NE(Find(items, first.Pid()), nullptr);
  ASSERT_NE(Find(items, second.Pid()), nullptr);
  EXPECT_EQ(Find(items, first.Pid())->name, helper);
  EXPECT_EQ(Find(items, second.Pid())->name, helper);
}

TEST(ProcProcessTableTest, OwnProcessIsListedByItsPathAndThereIsNoProcessZero) {
  std::vector<Item> items = Snapshot();
  ASSERT_NE(Find(items, ::getpid()), nullptr);
  EXPECT_EQ(Find(items, ::getpid())->name, std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(Find(items, 0), nullptr);
}

TEST(ProcProcessTableTest, DeletedRunningBinaryKeepsItsPath) {
  TempDir dir;
  std::string helper = dir.File("upgraded");
  posix_test::CopyFile(SleepBinary(), helper, 0755);
  Child child(helper, {"upgraded", "300"});
  ASSERT_TRUE(posix_test::WaitForExe(child.Pid(), helper));
  // Unlinked only after the exec is confirmed. The kernel then adds " (deleted)" to the exe link,
  // and the table is expected to give the path without it.
  ASSERT_EQ(::unlink(helper.c_str()), 0);
  std::vector<Item> items = Snapshot();
  ASSERT_NE(Find(items, child.Pid()), nullptr);
  EXPECT_EQ(Find(items, child.Pid())->name, helper);
}

// Reads the state letter from stat, or '?' when the file is gone or cut short. The last ')' is
// searched because a process name may hold parentheses itself: in "42 (a) b) S 1" the letter two
// places after the last one is S.
char StateOf(pid_t pid) {
  std::string stat = posix_test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::string::size_type close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

TEST(ProcProcessTableTest, ZombieHasEmptyName) {
  pid_t zombie = ::fork();
  if (zombie == 0) ::_exit(0);
  // Waits at most 2000 times 10 ms, about 20 seconds, for the child's exit to show.
  for (int i = 0; i < 2000 && StateOf(zombie) != 'Z'; ++i) ::usleep(10000);
  ASSERT_EQ(StateOf(zombie), 'Z');
  // Must come before the waitpid below, which removes the zombie from /proc.
  std::vector<Item> items = Snapshot();
  ::waitpid(zombie, nullptr, 0);
  ASSERT_NE(Find(items, zombie), nullptr);
  EXPECT_EQ(Find(items, zombie)->name, "");
}

// Kernel threads carry PF_KTHREAD in the flags, the ninth field of stat.
pid_t SomeKernelThread() {
  // Looks through the numbered folders of /proc and returns the first kernel thread, or -1 when
  // none is visible, as is usual in a container.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (!platform::IsDigits(name)) continue;
    std::string stat = posix_test::ReadFile(entry.path().string() + "/stat");
    std::string::size_type close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // Parsing starts after the name, at the state, which is the third field; spaces in the name
    // thus cannot shift the count.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long flags = 0;
    // Skips fields three to eight, so the next read gives the flags. For "2 (kthreadd) S 0 0 0 0
    // -1 2129984" it passes S, four zeros and -1 and stops before 2129984, which has the bit
    // tested below.
    for (int i = 0; i < 6 && fields >> field; ++i) {
    }
    if (fields >> flags && (flags & 0x00200000UL)) return std::stoi(name);
  }
  return -1;
}

TEST(ProcProcessTableTest, KernelThreadHasEmptyName) {
  pid_t thread = SomeKernelThread();
  if (thread < 0) GTEST_SKIP() << "no kernel thread is visible in this PID namespace";
  std::vector<Item> items = Snapshot();
  ASSERT_NE(Find(items, thread), nullptr);
  EXPECT_EQ(Find(items, thread)->name, "");
}

// The walk runs in a child that may not read the helper's exe link: as root
// the child becomes nobody; otherwise the helper is an execute-only copy,
// which the kernel makes undumpable and so unreadable to its own user.
std::string NameSeenWithoutAccess(pid_t target) {
  // Carries the name back from the child, whose memory the test cannot see. A separate process is
  // needed because giving up root cannot be undone for the rest of the test run.
  int fds[2];
  if (::pipe(fds) != 0) return "<pipe failed>";
  pid_t scanner = ::fork();
  if (scanner == 0) {
    ::close(fds[0]);
    if (posix_test::IsRoot()) {
      // The group changes first, while the process still has the right to do so. If a step fails
      // the child exits without writing, and the caller gets an empty name.
      const passwd* nobody = ::getpwnam("nobody");
      if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(1);
    }
    std::vector<Item> items = Snapshot();
    const Item* item = Find(items, target);
    // Tells a process missing from the list from one listed with an empty name.
    std::string name = item ? item->name : "<not listed>";
    ssize_t written = ::write(fds[1], name.data(), name.size());
    ::_exit(written == static_cast<ssize_t>(name.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string name;
  char buffer[512];
  // Reads until end of file, which comes only when no write end is open. The parent therefore
  // closes its own copy before this loop, or it would wait forever.
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    name.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  ::waitpid(scanner, nullptr, 0);
  return name;
}

TEST(ProcProcessTableTest, UnreadableProcessIsListedByItsFirstArgumentsFileName) {
  TempDir dir;
  std::string helper = dir.File("guarded");
  posix_test::CopyFile(SleepBinary(), helper, 0111);
  // The first argument shares nothing with the file name "guarded", so "marker-name" can only come
  // from the command line, neither from the exe link nor from stat.
  Child child(helper, {"/opt/somewhere/marker-name", "300"});
  std::string cmdline = "/proc/" + std::to_string(child.Pid()) + "/cmdline";
  // Polls the command line, as the exe link may be unreadable here. Before the exec it still shows
  // the test's own arguments, which would give the wrong name.
  for (int i = 0; i < 2000 && posix_test::ReadFile(cmdline).rfind("/opt/", 0) != 0; ++i) {
    ::usleep(10000);  // until the exec has happened
  }
  EXPECT_EQ(NameSeenWithoutAccess(child.Pid()), "marker-name");
}

// A process that ends between the walk and the path read is reported gone,
// not as an opened process without a path.
TEST(ProcProcessTableTest, AProcessThatEndsAfterTheWalkIsGone) {
  // Held by pointer so that the process can be ended in the middle of the test, between the walk
  // and the path read.
  auto child = std::make_unique<Child>(SleepBinary(), std::vector<std::string>{"sleep", "300"});
  const auto pid = static_cast<std::uint32_t>(child->Pid());
  ProcProcessTable table;
  const std::unique_ptr<platform::ProcessSnapshot> snapshot = table.TakeSnapshot();
  ASSERT_NE(snapshot, nullptr);
  ProcessRecord record;
  // Stops with `record` on the child. If the walk ends without meeting it, the record holds
  // another pid and the next check fails.
  while (snapshot->Next(record) && record.pid != pid) {
  }
  ASSERT_EQ(record.pid, pid);
  child.reset();  // killed and reaped
  EXPECT_EQ(snapshot->ReadImagePath(record).outcome, platform::ImagePath::Outcome::Gone);
}

// The whole path, however long: a cut one could never be the program's.
TEST(ProcProcessTableTest, LongPathIsListedWhole) {
  TempDir dir;
  std::string folder = dir.Path();
  // Each round adds 61 characters and creates one level, as mkdir makes no parents. From the 24
  // characters of the temporary folder, five rounds reach 329, while each single name stays within
  // the usual limit of 255.
  while (folder.size() < 300) {
    folder += "/" + std::string(60, 'd');
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  }
  std::string helper = folder + "/long";
  posix_test::CopyFile(SleepBinary(), helper, 0755);
  Child child(helper, {"long", "300"});
  ASSERT_TRUE(posix_test::WaitForExe(child.Pid(), helper));
  std::vector<Item> items = Snapshot();
  ASSERT_NE(Find(items, child.Pid()), nullptr);
  EXPECT_EQ(Find(items, child.Pid())->name, helper);
}

// The input is a std::string because command lines contain NUL bytes, at which a C string would
// end.
struct NameCase {
  const char* name;
  std::string (*parse)(std::string_view);
  std::string input;
  const char* expected;
};

class ProcNamesTest : public testing::TestWithParam<NameCase> {};

// A null expectation: the input comes back whole.
TEST_P(ProcNamesTest, Parses) {
  const NameCase& c = GetParam();
  EXPECT_EQ(c.parse(c.input), c.expected ? std::string(c.expected) : c.input);
}

using platform::posix::NameFromCmdline;
// The path, and a mark when the file was replaced.
std::string NameFromExeLink(std::string_view link) {
  // Folds both results into one string, so link cases fit the same table as the other parsers.
  const platform::posix::ExeImage image = platform::posix::ImageFromExeLink(link);
  return std::string(image.path) + (image.replaced ? " [replaced]" : "");
}
using platform::posix::NameFromStat;

bool NoExecutable(std::string_view stat) { return platform::posix::StatShowsNoExecutable(stat); }

// The first two lines are refused for different reasons: 2129984 contains the kernel thread bit
// 0x200000, while 4194560 does not and the state Z decides. The second name also holds
// parentheses, so the state must be sought after the last one. A line cut off before the closing
// parenthesis proves nothing and gives false.
TEST(StatShowsNoExecutableTest, KernelThreadsAndZombies) {
  EXPECT_TRUE(NoExecutable("2 (kthreadd) S 0 0 0 0 -1 2129984 0 0"));
  EXPECT_TRUE(NoExecutable("9 (a) (b)) Z 1 9 9 0 -1 4194560 0"));
  EXPECT_FALSE(NoExecutable("42 (panel) S 1 42 42 0 -1 4194560 0"));
  EXPECT_FALSE(NoExecutable("42 (panel"));
}

// Inputs with NUL bytes state their length, or the string would stop at the first one:
// "/opt/x/panel", NUL, "-v", NUL make 16 bytes, and the expected name is the last part of the
// first argument. For stat, the name runs from the first '(' to the last ')', so "42 (a) b) S 1
// 42" gives "a) b". A " (deleted)" in the middle of a link is part of the path and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcNamesTest,
    testing::Values(
        NameCase{"LinkPlain", &NameFromExeLink, "/usr/bin/panel", "/usr/bin/panel"},
        NameCase{"LinkDeleted", &NameFromExeLink, "/usr/bin/panel (deleted)",
                 "/usr/bin/panel [replaced]"},
        NameCase{"LinkLongerThanOtherPlatformsNames", &NameFromExeLink, "/" + std::string(300, 'p'),
                 nullptr},
        NameCase{"LinkDeletedOnlyAtEnd", &NameFromExeLink, "/a (deleted)/b", "/a (deleted)/b"},
        NameCase{"CmdlinePath", &NameFromCmdline, std::string("/opt/x/panel\0-v\0", 16), "panel"},
        NameCase{"CmdlineBare", &NameFromCmdline, std::string("panel\0", 6), "panel"},
        NameCase{"CmdlineEmpty", &NameFromCmdline, "", ""},
        NameCase{"CmdlineTrailingSlash", &NameFromCmdline, std::string("/opt/\0", 6), ""},
        NameCase{"StatPlain", &NameFromStat, "42 (panel) S 1 42", "panel"},
        NameCase{"StatParensInName", &NameFromStat, "42 (a) b) S 1 42", "a) b"},
        NameCase{"StatBroken", &NameFromStat, "42 panel S", ""}),
    [](const testing::TestParamInfo<NameCase>& c) { return std::string(c.param.name); });

}  // namespace
