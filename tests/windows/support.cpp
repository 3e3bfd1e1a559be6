#include "support.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/win32/module_path.h"

namespace wintest {

namespace {

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        ::DeleteFileA(path.c_str());
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryA(folder.c_str());
}

}  // namespace

TempDir::TempDir() {
  char base[MAX_PATH + 1] = {};
  ::GetTempPathA(MAX_PATH, base);
  for (unsigned n = ::GetTickCount();; ++n) {
    std::ostringstream name;
    name << base << "vessik-test-" << ::GetCurrentProcessId() << "-" << n;
    if (::CreateDirectoryA(name.str().c_str(), nullptr)) {
      path_ = name.str();
      return;
    }
  }
}

TempDir::~TempDir() { RemoveTree(path_); }

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitForFile(const std::string& path, int seconds) {
  for (int waited = 0; waited < seconds * 10; ++waited) {
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    ::Sleep(100);
  }
  return false;
}

std::string OwnPath() { return platform::win32::ExecutableModulePath(); }

std::string OwnFolder() {
  const std::string path = OwnPath();
  return path.substr(0, path.find_last_of('\\'));
}

std::string HelperPath() { return OwnFolder() + "\\vessik_win_helper.exe"; }

Child::Child(const std::string& commandLine) {
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &created)) {
    ::CloseHandle(created.hThread);
    process_.Reset(created.hProcess);
    pid_ = created.dwProcessId;
  }
}

Child::~Child() {
  if (!process_) return;
  ::TerminateProcess(process_.Get(), 0);
  ::WaitForSingleObject(process_.Get(), 10000);
}

bool ProcessMemoryReadable() {
  const platform::win32::KernelHandle self(
      ::OpenProcess(PROCESS_VM_READ, FALSE, ::GetCurrentProcessId()));
  const volatile std::uint32_t marker = 0x56534B31;
  std::uint32_t copy = 0;
  SIZE_T read = 0;
  return self &&
         ::ReadProcessMemory(self.Get(), const_cast<std::uint32_t*>(&marker), &copy, sizeof(copy),
                             &read) &&
         read == sizeof(copy) && copy == marker;
}

std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

bool SameText(const std::string& a, const std::string& b) {
  return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                          static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace wintest
