#include "platform/win32/program_files.h"

#include <windows.h>

#include "platform/win32/path_trust.h"

namespace platform::win32 {
namespace {

// A path from a call that fills a buffer and, when the buffer is too small,
// answers with the size it needs (GetFullPathNameA, GetLongPathNameA);
// empty when the call fails.
template <typename Call>
std::string PathFrom(Call call) {
  std::string buffer(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);
  }
  return std::string();
}

std::string FullPath(const std::string& spelling) {
  return PathFrom([&](char* buffer, DWORD size) {
    return ::GetFullPathNameA(spelling.c_str(), size, buffer, nullptr);
  });
}

// The long form of an existing file's full path; the full path itself when
// there is none.
std::string LongPath(const std::string& full) {
  std::string longPath =
      PathFrom([&](char* buffer, DWORD size) { return ::GetLongPathNameA(full.c_str(), buffer, size); });
  return longPath.empty() ? full : longPath;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

ResolvedProgram WinProgramFiles::Resolve(const std::vector<std::string>& candidates) {
  ResolvedProgram resolved;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string full = FullPath(candidates[i]);
    if (full.empty() || !IsFile(full)) continue;
    resolved.exists = true;
    resolved.path = LongPath(full);
    resolved.needsApplicationName = i > 0;
    return resolved;
  }
  if (!candidates.empty()) resolved.path = FullPath(candidates.back());
  return resolved;
}

bool WinProgramFiles::RunsFile(std::uint32_t, const ResolvedProgram&) { return true; }

// The file, the folder it stands in (a user who may add files there could
// plant a library beside it) and every folder above (a user who may rename
// or delete what one holds could put another folder in its place).
std::string WinProgramFiles::ChangeableByUsers(const std::string& path) {
  TrustFinding finding = CheckPathTrust(path, TrustedObject::File);
  TrustedObject kind = TrustedObject::Folder;
  for (std::string folder = path; finding.Trusted();) {
    const std::string::size_type cut = folder.find_last_of('\\');
    if (cut == std::string::npos || cut < 2) break;
    folder.resize(cut == 2 ? 3 : cut);  // "C:\\" keeps its backslash
    finding = CheckPathTrust(folder, kind);
    kind = TrustedObject::ParentFolder;
    if (folder.size() <= 3) break;
  }
  return DescribeFinding(finding);
}

}  // namespace platform::win32
