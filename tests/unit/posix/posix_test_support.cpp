#include "posix_test_support.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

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
  std::string pattern = "/tmp/vessik-posix-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& text, mode_t mode) const {
  std::string path = File(name);
  ::unlink(path.c_str());
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
  return path;
}

Child::Child(const std::string& path, const std::vector<std::string>& argv) {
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
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void CopyFile(const std::string& from, const std::string& to, mode_t mode) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  ::chmod(to.c_str(), mode);
}

std::unique_ptr<platform::ProfileReader> OpenIniFile(const std::string& path) {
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
    return std::filesystem::read_symlink(link, error).string().rfind(path, 0) == 0;
  });
}

bool IsRoot() { return ::geteuid() == 0; }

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

platform::LaunchOptions LinuxLaunch(const std::string& commandLine, std::optional<std::string> workingDirectory,
                                    const std::string& entryName, const std::string& programFile) {
  return {commandLine, std::move(workingDirectory), entryName, "", programFile,
          supervision::PosixCommandLineRules().ArgumentWords(commandLine)};
}

}  // namespace posix_test
