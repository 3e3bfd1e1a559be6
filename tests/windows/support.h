// Shared pieces of the Windows tests: a throwaway folder, files, the helper
// program beside the test programs, and child processes that end with the test.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/profile.h"
#include "platform/win32/base/handles.h"

namespace wintest {

// A new, empty folder under the user's temporary folder; removed with all
// its files at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

void WriteTextFile(const std::string& path, const std::string& text);
// Makes `link` a junction to the folder `target`; false where the system
// cannot (Wine), and nothing is left at `link` then.
bool MakeJunction(const std::string& link, const std::string& target);
// True when `path` reads as a reparse point by its name (a junction, or under
// Wine a symbolic link the host made).
bool IsLink(const std::string& path);
// `path` read by the service's INI reader, past the trust rule (links are
// followed); a missing or unreadable file reads as an empty one.
std::unique_ptr<platform::ProfileReader> OpenProfile(const std::string& path);
// The file's text; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
// Waits up to `seconds` for the file to exist.
bool WaitForFile(const std::string& path, int seconds);

// The running test program's full path, and the folder it stands in.
std::string OwnPath();
std::string OwnFolder();
// The helper program built beside the tests (see helper.cpp).
std::string HelperPath();

// A process started with CreateProcessA; terminated when the scope ends.
class Child {
 public:
  explicit Child(const std::string& commandLine);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Started() const { return process_.IsValid(); }
  DWORD Pid() const { return pid_; }

 private:
  platform::win32::KernelHandle process_;
  DWORD pid_ = 0;
};

// The text in double quotes, as a command line takes a path with blanks.
std::string Quoted(const std::string& text);

// Whether reading another process's memory (here: our own, through a real
// handle, as GetModuleFileNameExA does) gives the right bytes. It does not
// when Wine runs 32-bit code under user-mode emulation, whose addresses are
// not the host's.
bool ProcessMemoryReadable();

// Equal apart from letter case, as the system's locale compares.
bool SameText(const std::string& a, const std::string& b);

}  // namespace wintest
