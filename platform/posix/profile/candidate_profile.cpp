/*
 * Opens a configuration path and sorts the outcome into missing, not opened, or handed to
 * ReadConfiguration. Every outcome carries a reader, an empty one on failure, so callers can read
 * without a null check.
 */
#include "platform/posix/profile/candidate_profile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/profile/ini_file.h"
#include "texts/service_texts.h"

namespace platform::posix {
namespace {

OpenedProfile NotOpened(std::string problem) {
  OpenedProfile opened{std::make_unique<IniFile>(ScopedFd()), std::move(problem)};
  opened.notOpened = true;
  return opened;
}

}  // namespace

// Opened without blocking so that a FIFO at the path cannot hold the check.
OpenedProfile ReadCandidateProfile(const std::string& path) {
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    // Saved at once, because the calls that build the result may change errno.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return OpenedProfile{std::make_unique<IniFile>(ScopedFd()), std::string(), true};
    }
    return NotOpened(texts::CandidateNotOpened(path, std::strerror(error)));
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return NotOpened(texts::CandidateNotOpened(path, std::strerror(errno)));
  // Judged on the open descriptor, so the file checked is the file read even if the path is
  // replaced meanwhile.
  if (!S_ISREG(st.st_mode)) return NotOpened(texts::CandidateNotAFile(path));
  return ReadConfiguration(std::move(fd), path);
}

}  // namespace platform::posix
