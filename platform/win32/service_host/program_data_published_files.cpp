/*
 * Looks after the files the service publishes: where the status file goes, who could change a
 * target's folder, what stands at a path now, and how new content takes its place. Failures come
 * back as text or as a kind of file, not as exceptions. The injected security reader is used only
 * when the status folder is prepared; path comparisons go through FullFolderOf, so both sides have
 * the same form.
 */
#include "platform/win32/service_host/program_data_published_files.h"

#include <windows.h>

#include "platform/service_names.h"
#include "platform/win32/base/handles.h"
#include "platform/win32/base/parent_folder.h"
#include "platform/win32/base/replaced_file.h"
#include "platform/win32/trust/config_folder.h"
#include "platform/win32/trust/own_data_folder.h"
#include "platform/win32/trust/path_trust.h"
#include "platform/win32/trust/trust_finding.h"
#include "texts/service_texts.h"

namespace platform::win32 {

std::string WinPublishedFiles::StatusPath() { return ProgramDataFolder() + "\\" + kStatusFileName; }

std::string WinPublishedFiles::PrepareStatusFolder() {
  return PrepareOwnFolder(ProgramDataFolder(), folderSecurity_);
}

// The folder itself (a user who may add files there could put a link in the
// file's place) and every folder above it.
std::string WinPublishedFiles::FolderChangeableByUsers(const std::string& filePath) {
  const std::string folder = ParentFolder(filePath);
  // The shortest folder accepted is a drive root such as "C:\", three characters. A relative path
  // or a "\\server\share" path has no colon in second place and is refused; the size test comes
  // first so that folder[1] exists.
  if (folder.size() < 3 || folder[1] != ':') return texts::PublishedPathNotFull(filePath);
  return texts::TrustFindingText(CheckFolderAndAbove(folder));
}

std::string WinPublishedFiles::Replace(const std::string& path, const std::string& content) {
  return ReplaceFileContent(path, content);
}

FileAtPath WinPublishedFiles::Peek(const std::string& path, std::size_t headBytes) {
  const FileAtPath other{FileAtPath::Kind::Other, {}};
  // The link itself, never its target; a folder does not open without
  // backup semantics.
  const KernelHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // Only a missing file or folder counts as nothing there. Any other failure, such as access
  // denied, means something may stand at the path, so it is reported as Other.
  if (!file) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileAtPath{} : other;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // The type and attributes are asked of the open handle, not the path, so they describe the same
  // object the head is read from.
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return other;
  }
  FileAtPath found{FileAtPath::Kind::File, std::string(headBytes, '\0')};
  DWORD got = 0;
  if (headBytes > 0 && !::ReadFile(file.Get(), found.head.data(), static_cast<DWORD>(headBytes), &got, nullptr)) {
    return other;
  }
  // Cuts the head to what was read: a 10-byte file asked for 64 bytes gives 10, and with headBytes
  // 0 nothing is read and the head is empty.
  found.head.resize(got);
  return found;
}

namespace {

// The full path of the folder that holds `path`, or empty.
std::string FullFolderOf(const std::string& path) {
  const std::string folder = ParentFolder(path);
  if (folder.empty()) return std::string();
  char full[MAX_PATH] = {};
  const DWORD size = ::GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
  // When the buffer is too small the call returns the size it needs, so a result of MAX_PATH or
  // more means no path was written.
  if (size == 0 || size >= MAX_PATH) return std::string();
  std::string text(full, size);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  while (text.size() > 3 && text.back() == '\\') text.pop_back();
  return text;
}

// Letter case does not tell two paths apart on Windows.
bool SameText(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

}  // namespace

bool WinPublishedFiles::InFolderOf(const std::string& path, const std::string& file) {
  const std::string folder = FullFolderOf(file);
  const std::string pathFolder = FullFolderOf(path);
  if (folder.empty() || pathFolder.empty()) return false;
  if (pathFolder.size() < folder.size()) return false;
  const std::string head = pathFolder.substr(0, folder.size());
  if (!SameText(head, folder)) return false;
  // Subfolders count as inside, but the match must end at a separator: with folder "C:\Data",
  // "C:\Data\sub" passes and "C:\Database" does not. A root such as "C:\" already ends in its
  // backslash.
  return pathFolder.size() == folder.size() || folder.back() == '\\' || pathFolder[folder.size()] == '\\';
}

std::uint32_t WinPublishedFiles::PublisherPid() { return ::GetCurrentProcessId(); }

}  // namespace platform::win32
