#include "platform/win32/base/parent_folder.h"

namespace platform::win32 {

std::string ParentFolder(const std::string& path) {
  const std::string::size_type cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return ".";
  // "c:\x.ini" is in "c:\": "c:" alone names the drive's current folder.
  const bool driveRoot = cut == 2 && path[1] == ':';
  return path.substr(0, driveRoot ? cut + 1 : cut);
}

}  // namespace platform::win32
