// Whether a root service may act on a file: the file and every folder above
// it must belong to the trusted owner (root) and be writable by nobody else,
// so only that owner can have changed what the service reads. A folder with
// the sticky bit (like /tmp) may be writable by others when the path's next
// step in it belongs to the trusted owner: others can neither rename nor
// remove that entry.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/base/scoped_fd.h"
#include "platform/linux_trust_facts.h"

namespace platform::posix {

// What the check needs to know of one file or folder.
struct PathFacts {
  std::string path;
  bool isDirectory = false;
  bool isRegular = false;
  uid_t owner = 0;
  mode_t mode = 0;
};

// What makes `facts` unsafe (its owner, its mode), or nullopt when it is
// safe. `wantDirectory` says which kind is expected. The object alone is
// judged: the sticky rule needs the path (FirstUntrustedStep).
std::optional<LinuxPathFacts> TrustFault(const PathFacts& facts, bool wantDirectory,
                                         uid_t trustedOwner);

// TrustFault in words (for instance "is writable by its group (mode 775)").
std::optional<std::string> TrustProblem(const PathFacts& facts, bool wantDirectory,
                                        uid_t trustedOwner);

// Every folder above `path`, nearest first, ending with "/". `path` is
// absolute and holds no "." or ".." steps.
std::vector<std::string> FoldersAbove(const std::string& path);

// The first of `path` (a regular file) and the folders above it, the real
// path's and the written one's, that someone other than `trustedOwner` could
// change, why, and which fix applies; nullopt when there is none.
using UntrustedStep = LinuxUntrustedStep;
std::optional<UntrustedStep> FirstUntrustedStep(const std::string& path, uid_t trustedOwner);

struct TrustedFile {
  ScopedFd fd;          // open for reading when the file is there and safe
  std::string problem;  // empty, or the operator's text saying what is unsafe
  bool missing = false;  // nothing is at the path
  bool denied = false;   // the file is there, but this process may not read it
};

// Opens `path` for reading if it and every folder above it (both as written
// and with symbolic links resolved) pass TrustProblem. A missing file gives
// neither a descriptor nor a problem.
TrustedFile OpenTrustedFile(const std::string& path, uid_t trustedOwner);

}  // namespace platform::posix
