// Which file a path names, by the file system's own identity: two paths name
// the same file exactly when their identities are equal, however each is
// spelt (8.3 names, letter case, hard links).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::win32 {

struct FileIdentity {
  std::uint32_t volumeSerial = 0;
  std::uint64_t fileIndex = 0;
  bool operator==(const FileIdentity& other) const {
    return volumeSerial == other.volumeSerial && fileIndex == other.fileIndex;
  }
};

// How a reparse point (symbolic link, junction) at the path itself is taken.
enum class ReparsePoints {
  Follow,  // the file it leads to
  Own,     // the link itself
};

// The identity of the file at `path` (volume serial number and file index
// from GetFileInformationByHandle), opened for its attributes only, sharing
// everything; nullopt when it cannot be opened or asked.
std::optional<FileIdentity> IdentityOf(const std::wstring& path, ReparsePoints reparse);

}  // namespace platform::win32
