// Owners for Linux descriptors and directory streams (see scoped_handle.h).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include "platform/scoped_handle.h"

namespace platform::posix {

// Descriptor 0 is valid, so validity is fd >= 0 and an empty owner holds -1.
struct FdTraits {
  using Type = int;
  static int Invalid() { return -1; }
  static bool IsValid(int fd) { return fd >= 0; }
  static void Close(int fd) { ::close(fd); }
};
using ScopedFd = ScopedHandle<FdTraits>;

// ::closedir also closes the descriptor beneath the stream, so one handed to ::fdopendir must not
// have a second owner.
struct DirTraits {
  using Type = DIR*;
  static DIR* Invalid() { return nullptr; }
  static bool IsValid(DIR* dir) { return dir != nullptr; }
  static void Close(DIR* dir) { ::closedir(dir); }
};
using ScopedDir = ScopedHandle<DirTraits>;

}  // namespace platform::posix
