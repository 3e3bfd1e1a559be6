// Whether a running process runs the watched file, by identity: a program
// replaced on disk while it runs still counts, and an image that merely reads
// as the watched path with " (deleted)" does not, unless it is provably the
// watched file's former self.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/posix/console/launch_environment.h"
#include "platform/posix/processes/proc_program_files.h"
#include "posix/posix_test_support.h"

namespace {

using posix_test::TempDir;

// Runs `path` as sleep does, in a mount namespace of its own when asked;
// killed and reaped at the end.
class Sleeper {
 public:
  Sleeper(const std::string& path, bool ownMounts) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (ownMounts && (::unshare(CLONE_NEWNS) != 0 ||
                        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
        ::_exit(126);
      }
      ::execl(path.c_str(), "sleeper", "60", nullptr);
      ::_exit(127);
    }
  }
  ~Sleeper() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

struct Fixture {
  TempDir dir;
  std::string watched = dir.File("prog");
  std::string shm = "/dev/shm/vessik-test-" + std::to_string(::getpid());
  Fixture() { Copy(watched); }
  ~Fixture() { ::unlink(shm.c_str()); }
  static void Copy(const std::string& to) {
    posix_test::CopyFile(std::filesystem::canonical("/bin/sleep"), to, 0755);
  }
  // The watched path gets a new file, as an upgrade puts one there.
  void Upgrade() const {
    Copy(watched + ".new");
    ::rename((watched + ".new").c_str(), watched.c_str());
  }
};

struct ImageCase {
  const char* name;
  bool needsRoot;
  bool ownMounts;                                      // the process has mounts of its own
  std::function<std::string(Fixture&)> prepare;        // the file the process runs
  std::function<void(Fixture&, const std::string&)> after;  // what happens to it then
  bool counts;
};

class RunsFileTest : public testing::TestWithParam<ImageCase> {};

TEST_P(RunsFileTest, ProvesTheFileByIdentity) {
  const ImageCase& c = GetParam();
  if (c.needsRoot && !posix_test::IsRoot()) GTEST_SKIP() << "needs root";
  Fixture f;
  const std::string image = c.prepare(f);
  Sleeper process(image, c.ownMounts);
  ASSERT_TRUE(posix_test::WaitForExe(process.Pid(), image));
  c.after(f, image);
  platform::posix::ProcProgramFiles files(platform::posix::kLaunchPath);
  const platform::ResolvedProgram program = files.Resolve({f.watched});
  ASSERT_TRUE(program.exists);
  EXPECT_EQ(files.RunsFile(static_cast<std::uint32_t>(process.Pid()), program), c.counts);
}

const auto kWatched = [](Fixture& f) { return f.watched; };
const auto kNothing = [](Fixture&, const std::string&) {};
const auto kUpgrade = [](Fixture& f, const std::string&) { f.Upgrade(); };
const auto kDelete = [](Fixture&, const std::string& image) { ::unlink(image.c_str()); };

INSTANTIATE_TEST_SUITE_P(
    Cases, RunsFileTest,
    testing::Values(
        ImageCase{"TheWatchedFile", false, false, kWatched, kNothing, true},
        ImageCase{"TheWatchedFileReplacedWhileItRuns", false, false, kWatched, kUpgrade, true},
        ImageCase{"AnotherFileBesideIt", false, false,
                  [](Fixture& f) {
                    Fixture::Copy(f.dir.File("other"));
                    return f.dir.File("other");
                  },
                  kNothing, false},
        ImageCase{"ADeletedFileOnAnotherFileSystem", false, false,
                  [](Fixture& f) {
                    Fixture::Copy(f.shm);
                    return f.shm;
                  },
                  kDelete, false},
        ImageCase{"ADeletedFileOfAnotherOwner", true, false,
                  [](Fixture& f) {
                    const std::string decoy = f.dir.File("decoy");
                    Fixture::Copy(decoy);
                    EXPECT_EQ(::chown(decoy.c_str(), posix_test::LaunchUid(), posix_test::LaunchUid()), 0);
                    return decoy;
                  },
                  kDelete, false},
        ImageCase{"ReplacedButSeenThroughOtherMounts", true, true, kWatched, kUpgrade, false}),
    [](const testing::TestParamInfo<ImageCase>& c) { return std::string(c.param.name); });

}  // namespace
