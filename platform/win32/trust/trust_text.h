// The words of the trust check: names of groups and rights, and the commands
// that fix what it finds. OS-free; the masks are Windows access masks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/trust/trust_finding.h"

namespace platform::win32 {

// "Name (SID)" for the well-known groups, else the SID alone. Names are fixed
// here rather than looked up, so the text does not depend on the system's
// language or on a name service being reachable.
std::string SidName(const std::string& sid);

// The rights in `mask`, comma-separated, as they read on an object of `kind`.
std::string RightNames(std::uint32_t mask, TrustedObject kind);

// The commands that make `path` trusted: Administrators as owner when
// `setOwner`, the grants of `sids` removed, and (not on a parent folder,
// whose other entries are the system's business) the safe access list.
std::string FixCommand(const std::string& path, TrustedObject kind, bool setOwner,
                       const std::vector<std::string>& sids);

// The commands that replace the link at `path` by a real, safe file or folder.
std::string ReparseFix(const std::string& path, TrustedObject kind);

// The commands that replace the file at `path`: show what it says, delete
// it, and write a new one.
std::string ReplaceFileFix(const std::string& path);

// `path` in double quotes as the command prompt takes it: backslashes just
// before a closing quote are doubled, so that "c:\" does not read as an
// escaped quote, and each % stands outside the quotes as ^%, since the prompt
// expands %NAME% even inside quotes.
std::string CommandQuoted(const std::string& path);

}  // namespace platform::win32
