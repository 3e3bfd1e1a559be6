/*
 * Builds one shared PathStyle on first use; its lead-byte test follows the system's ANSI code
 * page.
 */
#include "platform/path_style.h"

#include <windows.h>

namespace platform {

namespace {

bool IsAnsiLeadByte(unsigned char byte) { return ::IsDBCSLeadByte(byte) != 0; }

}  // namespace

const PathStyle& NativePathStyle() {
  static const PathStyle style{true, &IsAnsiLeadByte};
  return style;
}

}  // namespace platform
