#include "platform/win32/processes/canonical_program_files.h"

#include <windows.h>

#include "platform/win32/base/parent_folder.h"
#include "platform/win32/base/wide_text.h"
#include "platform/win32/processes/file_identity.h"
#include "platform/win32/processes/process_image.h"
#include "platform/win32/trust/path_trust.h"
#include "texts/service_texts.h"

namespace platform::win32 {
namespace {

// A path from a call that fills a buffer and, when the buffer is too small,
// answers with the size it needs (GetFullPathNameW, GetLongPathNameW);
// empty when the call fails.
template <typename Call>
std::wstring PathFrom(Call call) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);
  }
  return std::wstring();
}

std::wstring FullPath(const std::wstring& spelling) {
  if (spelling.empty()) return std::wstring();
  return PathFrom([&](wchar_t* buffer, DWORD size) {
    return ::GetFullPathNameW(spelling.c_str(), size, buffer, nullptr);
  });
}

// The long form of an existing file's full path; the full path itself when
// there is none.
std::wstring LongPath(const std::wstring& full) {
  std::wstring longPath = PathFrom(
      [&](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(full.c_str(), buffer, size); });
  return longPath.empty() ? full : longPath;
}

// The short (8.3) form of an existing file's long path; empty when it has
// none other than the long path itself (a volume that keeps no short names,
// or names that are short already).
std::wstring ShortPath(const std::wstring& longPath) {
  std::wstring shortPath = PathFrom(
      [&](wchar_t* buffer, DWORD size) { return ::GetShortPathNameW(longPath.c_str(), buffer, size); });
  return shortPath == longPath ? std::wstring() : shortPath;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The identity of the image file the process runs, as the kernel names it.
// The image is opened as it is, not through a link that may stand in its
// place now; a process that cannot be asked has no identity.
std::optional<FileIdentity> ImageIdentity(DWORD pid) {
  KernelHandle process = OpenProcessToQuery(pid, QueryAccess::Limited);
  if (!process) process = OpenProcessToQuery(pid, QueryAccess::Full);
  if (!process) return std::nullopt;
  return IdentityOf(KernelImagePath(process.Get()), ReparsePoints::Own);
}

}  // namespace

ResolvedProgram WinProgramFiles::Resolve(const std::vector<std::string>& candidates) {
  ResolvedProgram resolved;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::wstring full = FullPath(WideFromAnsi(candidates[i]));
    if (full.empty() || !IsFile(full)) continue;
    const std::wstring path = LongPath(full);
    resolved.exists = true;
    resolved.path = AnsiFromWide(path);
    resolved.shortPath = AnsiFromWide(ShortPath(path));
    resolved.needsApplicationName = i > 0;
    // The file the system starts: a link at the path leads to it.
    if (const std::optional<FileIdentity> identity = IdentityOf(path, ReparsePoints::Follow)) {
      resolved.device = identity->volumeSerial;
      resolved.inode = identity->fileIndex;
    }
    return resolved;
  }
  if (!candidates.empty()) resolved.path = AnsiFromWide(FullPath(WideFromAnsi(candidates.back())));
  return resolved;
}

// A file whose identity could not be read proves nothing, so nothing runs it.
bool WinProgramFiles::RunsFile(std::uint32_t pid, const ResolvedProgram& program) {
  if (!program.exists || (program.device == 0 && program.inode == 0)) return false;
  const std::optional<FileIdentity> image = ImageIdentity(pid);
  return image && image->volumeSerial == program.device && image->fileIndex == program.inode;
}

// The file, the folder it stands in (a user who may add files there could
// plant a library beside it) and every folder above (a user who may rename
// or delete what one holds could put another folder in its place).
std::string WinProgramFiles::ChangeableByUsers(const std::string& path) {
  TrustFinding finding = CheckPathTrust(path, TrustedObject::File);
  if (const std::string folder = ParentFolder(path); finding.Trusted() && folder.size() >= 3) {
    finding = CheckFolderAndAbove(folder);
  }
  return texts::TrustFindingText(finding);
}

}  // namespace platform::win32
