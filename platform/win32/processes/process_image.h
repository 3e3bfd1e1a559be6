// A process as the kernel knows it: opened for queries only, and the path of
// the image file it was started from.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/base/handles.h"

namespace platform::win32 {

// How much a query handle may ask.
enum class QueryAccess {
  Limited,  // PROCESS_QUERY_LIMITED_INFORMATION (Vista and later): opens
            // nearly every process, protected ones too
  Full,     // PROCESS_QUERY_INFORMATION: the only kind Windows XP knows,
            // and what some calls (IsProcessInJob under Wine) insist on
};

// The process opened with `access`; an invalid handle when it cannot be.
KernelHandle OpenProcessToQuery(DWORD pid, QueryAccess access);

// QueryFullProcessImageNameW (Vista and later), bound by name.
using ImageNameFn = BOOL(WINAPI*)(HANDLE process, DWORD flags, LPWSTR name, PDWORD size);
// The system's, from kernel32.dll; nullptr where it has none.
ImageNameFn SystemImageName();

// The full path of the image file the kernel recorded for the process, as
// `imageName` gives it, however long, with any 8.3 short name made long;
// empty when there is no such call or it fails. Never read from the process's
// own memory, which the process can rewrite.
std::wstring KernelImagePath(HANDLE process, ImageNameFn imageName = SystemImageName());

}  // namespace platform::win32
