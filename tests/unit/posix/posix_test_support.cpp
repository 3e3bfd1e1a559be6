/*
 * Creates real folders, processes and a cgroup for tests, and gives them back in destructors, so a
 * test that leaves early still cleans up. The process fixtures return right after fork, before the
 * exec is sure to have happened, so a test that inspects the program has to wait first, for
 * instance with WaitForExe. Both file and exe waits share one polling loop with a fixed limit,
 * while EndsWithin takes its limit from the caller. The launch helpers build a session token and
 * options around the account LaunchUid picks.
 */
#include "posix_test_support.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/profile/ini_file.h"
#include "supervision/command_line_rules.h"

namespace posix_test {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, which then holds the
  // real path.
  std::string pattern = "/tmp/vessik-posix-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& text, mode_t mode) const {
  std::string path = File(name);
  ::unlink(path.c_str());
  // The temporary stream is closed at the end of this statement, so the text is on file before
  // chmod sets the exact mode, free of the umask. As the old name was unlinked, the file is new
  // and an old read-only one cannot block the open.
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
  return path;
}

Child::Child(const std::string& path, const std::vector<std::string>& argv) {
  // The list is built before the fork, leaving the child only execv and _exit to call. execv needs
  // the closing null pointer.
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execv(path.c_str(), pointers.data());
    ::_exit(127);
  }
}

Child::~Child() { Stop(); }

void Child::Stop() {
  // Also guards the kill: pid -1 would signal every process the caller may signal, and 0 its whole
  // process group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // Makes a second Stop, such as the destructor's, do nothing; once reaped, the number may belong
  // to another process.
  pid_ = -1;
}

void CopyFile(const std::string& from, const std::string& to, mode_t mode) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  ::chmod(to.c_str(), mode);
}

std::unique_ptr<platform::ProfileReader> OpenIniFile(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from hanging before the type check can
  // reject it.
  platform::posix::ScopedFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat facts {};
  if (fd && (::fstat(fd.Get(), &facts) != 0 || !S_ISREG(facts.st_mode))) fd.Reset();
  return std::make_unique<platform::posix::IniFile>(std::move(fd));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

template <typename Condition>
bool WaitUntil(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, so a condition that came true during the final sleep still counts.
  return condition();
}

}  // namespace

bool WaitForFile(const std::string& path) {
  return WaitUntil([&] { return ::access(path.c_str(), F_OK) == 0; });
}

bool WaitForExe(pid_t pid, const std::string& path) {
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  return WaitUntil([&] {
    std::error_code error;
    // Only the start is compared, so a link that ends in " (deleted)" matches too. A failed read
    // gives an empty path, which does not match.
    return std::filesystem::read_symlink(link, error).string().rfind(path, 0) == 0;
  });
}

bool IsRoot() { return ::geteuid() == 0; }

bool Ended(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The state follows the name's closing parenthesis, as in "42 (sleep) Z 1".
  return stat.empty() || stat.find(") Z ") != std::string::npos;
}

ProcessOf::ProcessOf(uid_t uid) {
  const passwd* account = ::getpwuid(uid);
  const gid_t gid = account ? account->pw_gid : static_cast<gid_t>(uid);
  pid_ = ::fork();
  if (pid_ == 0) {
    // Groups are dropped before the uid, because after setuid the process no longer has the right
    // to change them.
    if (::getuid() != uid &&
        (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
      ::_exit(126);
    }
    ::execl("/bin/sleep", "sleep", "600", nullptr);
    ::_exit(127);
  }
}

void ProcessOf::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

TestCgroup::TestCgroup() {
  if (!IsRoot()) return;
  for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
    if (unifiedRoot_.empty() && ::access((std::string(root) + "/cgroup.controllers").c_str(), F_OK) == 0) {
      unifiedRoot_ = root;
    }
  }
  if (unifiedRoot_.empty()) return;
  // A name already taken leads to the next number; another error leaves the path empty, and so
  // Usable false.
  for (int n = 0; n < 100 && path_.empty(); ++n) {
    const std::string path = "/vessik-unit-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    if (::mkdir((unifiedRoot_ + path).c_str(), 0755) == 0) path_ = path;
    else if (errno != EEXIST) return;
  }
}

TestCgroup::~TestCgroup() {
  if (path_.empty()) return;
  std::ofstream(Folder() + "/cgroup.kill") << "1";
  // rmdir reports EBUSY until the killed processes have left the cgroup; 200 tries of 50 ms allow
  // about ten seconds.
  for (int i = 0; i < 200 && ::rmdir(Folder().c_str()) != 0 && errno == EBUSY; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TestCgroup::Place(pid_t pid) const {
  std::ofstream procs(Folder() + "/cgroup.procs");
  procs << pid;
  // The pid reaches the kernel only with the flush, so a refused move shows in the stream state
  // after it.
  procs.flush();
  return procs.good();
}

bool EndsWithin(platform::StartedProgram& program, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (program.Running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

uid_t LaunchUid() {
  if (!IsRoot()) return ::getuid();
  const passwd* nobody = ::getpwnam("nobody");
  return nobody ? nobody->pw_uid : 65534;
}

std::unique_ptr<platform::posix::ConsoleUser> X11SessionToken() {
  auto user = std::make_unique<platform::posix::ConsoleUser>();
  // Set first, since ReadAccount is given nothing but this object to find the account by.
  user->uid = LaunchUid();
  if (!platform::posix::ReadAccount(*user)) return nullptr;
  user->sessionId = "c7";
  user->sessionType = "x11";
  user->sessionClass = "user";
  user->seat = "seat0";
  user->display = ":0";
  return user;
}

platform::LaunchOptions LinuxLaunch(const std::string& commandLine, std::optional<std::string> workingDirectory,
                                    const std::string& entryName, const std::string& programFile) {
  return {commandLine, std::move(workingDirectory), entryName, "", programFile,
          supervision::PosixCommandLineRules().ArgumentWords(commandLine)};
}

}  // namespace posix_test
