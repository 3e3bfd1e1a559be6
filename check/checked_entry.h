// One watch entry as the check looks at it: the entry the service's own
// loader made, with its program file resolved once for every question the
// check asks about it (which file it is, which processes run it, where a
// launch starts, who can change it), and the one further file it looks at.
#pragma once

#include <optional>

#include "platform/program_files.h"
#include "supervision/watch_entry.h"

namespace check {

struct CheckedEntry {
  const supervision::tRItem& item;
  // The program file as supervision::ResolveProgramFile gives it; nullopt
  // when the program is known by file name alone (no spelling to resolve).
  std::optional<platform::ResolvedProgram> file;
  // For an unquoted path with blanks whose program file exists: the file the
  // token alone names, to tell whether the service runs a longer path than
  // the token; nullopt otherwise.
  std::optional<platform::ResolvedProgram> tokenFile;
};

}  // namespace check
