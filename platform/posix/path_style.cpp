// Command lines on Linux are shell-style words with '/' as the only
// separator; text is bytes, so no byte ever opens a double-byte character.
#include "platform/path_style.h"

namespace platform {
namespace {

bool NeverLeadByte(unsigned char) { return false; }

}  // namespace

const PathStyle& NativePathStyle() {
  static const PathStyle style{false, &NeverLeadByte};
  return style;
}

}  // namespace platform
