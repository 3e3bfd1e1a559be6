// How this platform writes command lines and paths, for telling which program
// a configured command line starts and in which directory.
#pragma once

namespace platform {

struct PathStyle {
  // Windows: the first token as CreateProcess reads it, '\\' and ':' cut
  // directories, a token without extension means ".exe". POSIX: shell-style
  // words and '/'.
  bool windows = true;
  // True when the byte opens a double-byte character of the system's ANSI
  // code page, so the byte after it is never a separator.
  bool (*isLeadByte)(unsigned char byte) = nullptr;
};

// This build's style.
const PathStyle& NativePathStyle();

}  // namespace platform
