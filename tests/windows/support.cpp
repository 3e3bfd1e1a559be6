/*
 * Gives tests real files, folders, links and processes to work on and undoes them afterwards.
 * TempDir and Child own what they create, and their destructors clean up. Deleting a folder tree
 * can itself need a process: a link that the Win32 calls cannot remove has its path translated to
 * the host's form and is handed to the host's rm, run as a Child. The other functions keep no
 * state between calls and report failure through an empty or false result.
 */
#include "support.h"

#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/win32/profile/profile_reader.h"
#include "platform/win32/service_host/module_path.h"

namespace wintest {

namespace {

// Declared early because RemoveTree needs it while its body needs HostPathOfEntry and Child; both
// unnamed namespace blocks are the same namespace.
bool RemoveHostLink(const std::string& path);

// Works depth first, since RemoveDirectoryA only takes an empty folder. Failures are not reported:
// an entry that cannot be deleted leaves its parent folders standing too.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      // Must be tested before the directory attribute. A junction carries both, and recursing into
      // it would delete the files of its target.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link: removed itself, never what it leads to. Wine cannot remove
        // a host link; the host can.
        if (!::RemoveDirectoryA(path.c_str()) && !::DeleteFileA(path.c_str())) {
          RemoveHostLink(path);
        }
      } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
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
  // Creating the folder is also the test for a free name: CreateDirectoryA fails on an existing
  // one, so the loop moves to the next number and never adopts a folder it did not make.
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
  // Binary mode keeps "\r\n" as given; text mode would write "\r\r\n".
  std::ofstream out(path, std::ios::binary);
  out << text;
}

namespace {

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  // The length is passed explicitly, so no terminator is written or counted. Empty input makes the
  // call return 0 and yields an empty string.
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                           wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return wide;
}

bool IsLinkByName(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A mount-point reparse point set on the empty folder `link`: what mklink /J
// makes.
bool SetJunction(const std::string& link, const std::string& target) {
  // Backup semantics are required to open a folder at all; the reparse flag opens the entry itself
  // rather than following it.
  const platform::win32::KernelHandle folder(::CreateFileA(
      link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  const std::wstring substitute = L"\\??\\" + Wide(target);
  const std::wstring print = Wide(target);
  const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  // Sixteen header bytes, then both names with their terminators, which the zero fill supplies.
  // For the target C:\a the names have 8 and 4 characters: (9 + 5) * 2 = 28 bytes, 44 in all. The
  // fields become 36, 0, 0, 16, 18, 8, so the print name starts at byte 16 + 18 = 34.
  std::vector<BYTE> data(16 + names, 0);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD fields[] = {static_cast<WORD>(data.size() - 8), 0, 0,
                         static_cast<WORD>(substitute.size() * sizeof(wchar_t)),
                         static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t)),
                         static_cast<WORD>(print.size() * sizeof(wchar_t))};
  std::memcpy(data.data(), &tag, 4);
  std::memcpy(data.data() + 4, fields, sizeof(fields));
  std::memcpy(data.data() + 16, substitute.data(), substitute.size() * sizeof(wchar_t));
  std::memcpy(data.data() + 16 + fields[4], print.data(), print.size() * sizeof(wchar_t));
  DWORD returned = 0;
  return folder && ::DeviceIoControl(folder.Get(), FSCTL_SET_REPARSE_POINT, data.data(),
                                     static_cast<DWORD>(data.size()), nullptr, 0, &returned,
                                     nullptr);
}

bool MakeJunctionAt(const std::string& link, const std::string& target) {
  // Fails if anything already exists at the link, so the removal below can only hit the folder
  // made here.
  if (!::CreateDirectoryA(link.c_str(), nullptr)) return false;
  if (SetJunction(link, target)) return true;
  ::RemoveDirectoryA(link.c_str());
  return false;
}

// Wine's own export that names the host file behind a Windows path.
std::string HostPath(const std::string& path) {
  using ToHost = char*(__cdecl*)(const wchar_t*);
  const auto toHost = reinterpret_cast<ToHost>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  // Windows itself lacks this export, so there the result is empty and RemoveHostLink gives up
  // without starting anything.
  if (toHost == nullptr) return {};
  char* host = toHost(Wide(path).c_str());
  if (host == nullptr) return {};
  std::string text = host;
  ::HeapFree(::GetProcessHeap(), 0, host);
  return text;
}

// The host path of `path` itself, not of what a link there leads to.
std::string HostPathOfEntry(const std::string& path) {
  // Only the parent is translated and the last name is appended untouched: for C:\t\link, the host
  // path of C:\t plus "/link".
  const std::size_t cut = path.find_last_of('\\');
  const std::string folder = HostPath(path.substr(0, cut));
  return folder.empty() ? folder : folder + "/" + path.substr(cut + 1);
}

bool RemoveHostLink(const std::string& path) {
  const std::string entry = HostPathOfEntry(path);
  if (entry.empty()) return false;
  Child rm("/bin/rm -f " + entry);
  // rm runs alongside this process, so success is judged by the entry disappearing, polled for
  // about ten seconds.
  for (int waited = 0; rm.Started() && waited < 100; ++waited) {
    if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    ::Sleep(100);
  }
  return false;
}

}  // namespace

bool MakeJunction(const std::string& link, const std::string& target) {
  return MakeJunctionAt(link, target) && IsLinkByName(link);
}

bool IsLink(const std::string& path) { return IsLinkByName(path); }

std::unique_ptr<platform::ProfileReader> OpenProfile(const std::string& path) {
  // Full sharing lets the file open beside handles that write or delete, and be renamed while it
  // is read.
  platform::win32::KernelHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return platform::win32::ReadProfile(std::move(file));
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitForFile(const std::string& path, int seconds) {
  // Ten looks per second, so 3 seconds means 30 tries. The look comes before the sleep, so an
  // existing file returns at once; zero seconds returns false without looking.
  for (int waited = 0; waited < seconds * 10; ++waited) {
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    ::Sleep(100);
  }
  return false;
}

std::string OwnPath() { return platform::win32::ExecutableModulePath(); }

std::string OwnFolder() {
  const std::string path = OwnPath();
  // The result has no trailing backslash; callers add their own, as HelperPath does.
  return path.substr(0, path.find_last_of('\\'));
}

std::string HelperPath() { return OwnFolder() + "\\vessik_win_helper.exe"; }

Child::Child(const std::string& commandLine) {
  // CreateProcessA takes a writable, terminated buffer. With no separate application name, the
  // program is parsed from this line, so a path with blanks should go through Quoted.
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

// Termination is only requested by the call, hence the wait. Declare a TempDir before the Child
// that uses it: the Child is then destroyed first and its open files no longer block the folder's
// removal.
Child::~Child() {
  if (!process_) return;
  ::TerminateProcess(process_.Get(), 0);
  ::WaitForSingleObject(process_.Get(), 10000);
}

bool ProcessMemoryReadable() {
  const platform::win32::KernelHandle self(
      ::OpenProcess(PROCESS_VM_READ, FALSE, ::GetCurrentProcessId()));
  // Volatile makes the final comparison read the marker from memory.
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
  // CompareStringA returns nonzero for unequal texts as well and 0 on failure, so only CSTR_EQUAL
  // counts as a match.
  return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                          static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace wintest
