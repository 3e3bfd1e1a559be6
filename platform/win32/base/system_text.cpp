/*
 * Has FormatMessageA allocate the text, copies it into a string and frees the buffer on return.
 */
#include "platform/win32/base/system_text.h"

#include <windows.h>

#include "platform/win32/base/handles.h"

namespace platform::win32 {

std::string SystemText(std::uint32_t code) {
  char* text = nullptr;
  // Inserts are ignored because no arguments are passed for placeholders such as %1.
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  const LocalMemory owner(text);
  if (length == 0 || text == nullptr) return {};
  return std::string(text, length);
}

}  // namespace platform::win32
