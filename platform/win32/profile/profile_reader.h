// The INI reader of the Windows service: the shared reader
// (platform/ini_reader.h) over an open file handle. It reads as the profile
// functions (GetPrivateProfileStringA) read this file's format: sections in
// file order, section names and keys without regard to letter case, values
// without surrounding blanks or one pair of surrounding quotes, at most
// kMaxValueChars characters of a value, and as many section names as fit
// whole in kSectionListBytes (a name cut short at that limit is not seen).
// Like them it reads a file saved as UTF-16 with its mark ("Unicode") in the
// ANSI code page, and skips the mark of a UTF-8 file (profile_text.h).
#pragma once

#include <memory>
#include <string>

#include "platform/profile.h"
#include "platform/win32/base/handles.h"

namespace platform::win32 {

// Reads the file open as `file` (opened with read access), which it takes
// over; an invalid handle reads as an empty file.
std::unique_ptr<ProfileReader> ReadProfile(KernelHandle file);

// The same for the configuration at `path`: a Unicode file with a character
// the ANSI code page lacks reads as empty, marked unreadable, with a problem
// that says so and how to save the file instead.
OpenedProfile ReadConfiguration(KernelHandle file, const std::string& path);

}  // namespace platform::win32
