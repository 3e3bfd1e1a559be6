// Small real-OS fixtures for the Linux binding tests: a throwaway folder and
// a child process that is killed and reaped when the test ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_session.h"
#include "platform/posix/console/console_user.h"
#include "platform/profile.h"

namespace posix_test {

// mkdtemp under /tmp; removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `text` to `name` (created or replaced) with `mode`.
  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0644) const;

 private:
  std::string path_;
};

// A process started with execv(path, argv); argv[0] may differ from path.
class Child {
 public:
  Child(const std::string& path, const std::vector<std::string>& argv);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // Kills it and waits for it.
  void Stop();

 private:
  pid_t pid_ = -1;
};

// A cgroup of the test's own beneath the root of the machine's unified
// hierarchy, for tests that need the kernel's cgroups; what it holds is
// killed and it is removed at the end. Usable only as root where the unified
// hierarchy can be written.
class TestCgroup {
 public:
  TestCgroup();
  ~TestCgroup();
  TestCgroup(const TestCgroup&) = delete;
  TestCgroup& operator=(const TestCgroup&) = delete;

  bool Usable() const { return !path_.empty(); }
  // Where the unified hierarchy is mounted, the cgroup's path in it, and its
  // folder.
  const std::string& UnifiedRoot() const { return unifiedRoot_; }
  const std::string& Path() const { return path_; }
  std::string Folder() const { return unifiedRoot_ + path_; }
  // Moves process `pid` into the cgroup.
  bool Place(pid_t pid) const;

 private:
  std::string unifiedRoot_;
  std::string path_;
};

// Copies the file at `from` to `to` with `mode`.
void CopyFile(const std::string& from, const std::string& to, mode_t mode);

// `path` read as an INI file by the service's reader, past the trust rule:
// a missing, unreadable or non-regular file reads as an empty one.
std::unique_ptr<platform::ProfileReader> OpenIniFile(const std::string& path);

// Reads a whole file; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// Waits (generously) until `path` exists; false when it never appears.
bool WaitForFile(const std::string& path);

// Waits until the process has exec'd `path` (its exe link points there).
bool WaitForExe(pid_t pid, const std::string& path);

bool IsRoot();

// True once process `pid` has ended (gone, or a zombie nobody reaped yet).
bool Ended(pid_t pid);

// `/bin/sleep 600` as `uid` (with that account's group), a child of the
// test; killed and reaped by Stop or at the end.
class ProcessOf {
 public:
  explicit ProcessOf(uid_t uid);
  ~ProcessOf() { Stop(); }
  ProcessOf(const ProcessOf&) = delete;
  ProcessOf& operator=(const ProcessOf&) = delete;
  pid_t Pid() const { return pid_; }
  void Stop();

 private:
  pid_t pid_ = -1;
};

// Polls the launch until Running says it has ended; false when it still
// runs after `bound`.
bool EndsWithin(platform::StartedProgram& program, std::chrono::seconds bound);

// The uid tests launch programs as: nobody when root, else ourselves.
uid_t LaunchUid();

// A token as logind would give it for an X11 session ("c7", display :0) of
// the LaunchUid user on seat0; null when the account cannot be read.
std::unique_ptr<platform::posix::ConsoleUser> X11SessionToken();

// Launch options as the watch list makes them for a POSIX command line: the
// line's shell-style words, split once.
platform::LaunchOptions LinuxLaunch(const std::string& commandLine, std::optional<std::string> workingDirectory,
                                    const std::string& entryName, const std::string& programFile);

}  // namespace posix_test
