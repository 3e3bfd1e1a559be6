// The names a launch of a watch entry goes by: its job object's, one per
// launch, and its record's file, one per entry. Free of Windows headers, so
// the native tests can table them.
#pragma once

#include <cstdint>
#include <string>

namespace platform::win32 {

// Object names hold at most MAX_PATH characters, the closing zero included,
// and a launch's job is named in the global namespace ("Global\" first).
inline constexpr std::size_t kLongestJobName = 259 - 7;

// "SVessik-", the entry name encoded exactly, then "%@", the session's id,
// "-" and `tag` in 16 hex digits. The encoding turns '%', '\' (which object
// names cannot hold) and every byte outside printable ASCII into "%XX", so
// two entry names never give one name, whatever the code page makes of
// their bytes; and "%@" is no escape, so the session and tag that follow
// never read as part of an entry name: two sessions, or two launches with
// different tags, never share a job. An entry name too long for the rest
// keeps its first part and ends in "%~" and a 64-bit digest of the whole
// entry name, a form no shorter name takes. At most kLongestJobName long.
std::string LaunchJobName(const std::string& entryName, std::uint32_t session, std::uint64_t tag);

// The file name of the entry's launch record: the entry name with every
// byte but lowercase ASCII letters, digits, '-' and '_' written "%XX" (file
// names ignore case, and uppercase letters are escaped, so "A" and "a" stay
// two files), ".launch" added. Too long a name ends in "%~" and the digest,
// as for jobs. At most 200 characters, well within a file name's 255.
std::string LaunchRecordFileName(const std::string& entryName);

}  // namespace platform::win32
