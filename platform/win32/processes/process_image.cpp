#include "platform/win32/processes/process_image.h"

#include "platform/win32/base/proc_address.h"

namespace platform::win32 {
namespace {

// Not in the headers of the system version the bindings are built for.
constexpr DWORD kQueryLimitedInformation = 0x1000;
// The longest path the system's wide functions take, closing zero included.
constexpr DWORD kLongestPath = 32768;

// The long form of a path that has a short (8.3) component; the path itself
// otherwise, or when it has no long form.
std::wstring LongForm(const std::wstring& path) {
  if (path.find(L'~') == std::wstring::npos) return path;
  std::wstring longPath(kLongestPath, L'\0');
  const DWORD length = ::GetLongPathNameW(path.c_str(), longPath.data(), kLongestPath);
  if (length == 0 || length >= kLongestPath) return path;
  longPath.resize(length);
  return longPath;
}

}  // namespace

ImageNameFn SystemImageName() {
  return BindProc<ImageNameFn>(::GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameW");
}

KernelHandle OpenProcessToQuery(DWORD pid, QueryAccess access) {
  const DWORD rights =
      access == QueryAccess::Limited ? kQueryLimitedInformation : PROCESS_QUERY_INFORMATION;
  return KernelHandle(::OpenProcess(rights, FALSE, pid));
}

std::wstring KernelImagePath(HANDLE process, ImageNameFn imageName) {
  if (imageName == nullptr) return std::wstring();
  // The call fails, rather than cut the path, when the buffer is too small:
  // the common short path first, then the longest there can be.
  for (const DWORD capacity : {DWORD{MAX_PATH}, kLongestPath}) {
    std::wstring path(capacity, L'\0');
    DWORD size = capacity;
    if (imageName(process, 0, path.data(), &size) != FALSE && size < capacity) {
      path.resize(size);
      return LongForm(path);
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
  }
  return std::wstring();
}

}  // namespace platform::win32
