/*
 * Keeps launch records as files and reads them back through one path that single reads, removal
 * and listing share: the name must lead to a plain disk file of limited size whose text parses, or
 * there is no record. Writing and removing do nothing until Prepare has succeeded on an instance
 * that writes; reading needs no such step.
 */
#include "platform/win32/follow/launch_records.h"

#include <windows.h>

#include "platform/win32/base/handles.h"
#include "platform/win32/base/parent_folder.h"
#include "platform/win32/base/replaced_file.h"
#include "platform/win32/follow/launch_names.h"
#include "platform/win32/trust/config_folder.h"
#include "platform/win32/trust/own_data_folder.h"

namespace platform::win32 {
namespace {

// A search of FindFirstFileA, ended with FindClose.
struct FindHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  // FindFirstFileA fails with INVALID_HANDLE_VALUE, so a null test would take a failed search for
  // a live one.
  static bool IsValid(Type h) { return h != INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::FindClose(h); }
};
using FindHandle = ScopedHandle<FindHandleTraits>;

constexpr DWORD kNotARegularFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

// The file's whole text when `path` is a regular file of at most the
// longest record's size; nullopt otherwise. What the path's own entry says
// is checked before anything opens it, so a pipe or device there is never
// opened; the handle then confirms it.
std::optional<std::string> RegularFileText(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA entry{};
  if (::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &entry) == FALSE ||
      (entry.dwFileAttributes & kNotARegularFile) != 0) {
    return std::nullopt;
  }
  // Sharing deletion lets the file be deleted or renamed while it is open here. The reparse flag
  // opens a link itself, so the attribute test below sees the link and not its target.
  const KernelHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  // The high half of the size counts too: a file of exactly 4 GiB has a low half of 0.
  if (!file || ::GetFileType(file.Get()) != FILE_TYPE_DISK ||
      ::GetFileInformationByHandle(file.Get(), &info) == FALSE ||
      (info.dwFileAttributes & kNotARegularFile) != 0 || info.nFileSizeHigh != 0 ||
      info.nFileSizeLow > kLongestLaunchRecord) {
    return std::nullopt;
  }
  // The extra byte keeps the buffer from being empty for an empty file; the resize below cuts the
  // text to what was read.
  std::string text(info.nFileSizeLow + 1, '\0');
  DWORD read = 0;
  if (::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) == FALSE) {
    return std::nullopt;
  }
  text.resize(read);
  return text;
}

std::optional<LaunchRecord> RecordAt(const std::string& path) {
  const std::optional<std::string> text = RegularFileText(path);
  if (!text) return std::nullopt;
  return ParseLaunchRecord(*text);
}

}  // namespace

std::string LaunchRecords::ServiceFolder() { return ProgramDataFolder() + "\\launches"; }

std::string LaunchRecords::Prepare() {
  if (!writes_ || prepared_) return std::string();
  const std::string above = ParentFolder(folder_);
  // The folder above goes first, since `folder_` lies in it. After a problem `prepared_` stays
  // false, so the next call tries both again.
  std::string problem = PrepareOwnFolder(above, folderSecurity_);
  if (problem.empty()) problem = PrepareOwnFolder(folder_, folderSecurity_);
  prepared_ = problem.empty();
  return problem;
}

std::string LaunchRecords::PathOf(const std::string& entryName) const {
  return folder_ + "\\" + LaunchRecordFileName(entryName);
}

std::optional<LaunchRecord> LaunchRecords::Read(const std::string& entryName) const {
  return RecordAt(PathOf(entryName));
}

std::string LaunchRecords::Write(const std::string& entryName, const LaunchRecord& record) const {
  // An empty answer can thus also mean that nothing was written, for a looking tool or before
  // Prepare has succeeded.
  if (!writes_ || !prepared_) return std::string();
  return ReplaceFileContent(PathOf(entryName), LaunchRecordText(record));
}

void LaunchRecords::Remove(const std::string& entryName, const LaunchProcess& first) const {
  if (!writes_ || !prepared_) return;
  const std::string path = PathOf(entryName);
  // Id and creation time must both match: a record whose first process is 400 created at 900 stays
  // when the caller names 400 created at 700.
  const std::optional<LaunchRecord> recorded = RecordAt(path);
  // DeleteFile removes a link, never its target.
  if (!recorded || recorded->first == first) ::DeleteFileA(path.c_str());
}

std::vector<LaunchRecord> LaunchRecords::All() const {
  std::vector<LaunchRecord> records;
  WIN32_FIND_DATAA found{};
  const std::string pattern = folder_ + "\\*.launch";
  const FindHandle search(::FindFirstFileA(pattern.c_str(), &found));
  // A missing folder or one without matches gives an empty list, not an error.
  if (!search) return records;
  // The search itself already filled `found` with the first match, so it is read before the next
  // is asked for.
  do {
    std::optional<LaunchRecord> record = RecordAt(folder_ + "\\" + found.cFileName);
    if (record) records.push_back(std::move(*record));
  } while (::FindNextFileA(search.Get(), &found) != FALSE);
  return records;
}

}  // namespace platform::win32
