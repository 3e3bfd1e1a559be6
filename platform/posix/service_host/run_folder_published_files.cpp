/*
 * Publishes files by replacing them whole and reads the head of what stands at a path. Replace,
 * Peek and FolderChangeableByUsers all go through OpenPublishingFolder, which may refuse the
 * folder; Replace and Peek then name the file relative to the descriptor it gave.
 * PrepareStatusFolder creates the status folder, checks it by itself and ends in the same folder
 * check. Where a method reports by text, an empty string means success. The one piece of object
 * state is firstLoginUid_, handed to OpenPublishingFolder.
 */
#include "platform/posix/service_host/run_folder_published_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/base/scoped_fd.h"
#include "platform/service_names.h"
#include "platform/posix/service_host/publishing_folder.h"
#include "platform/posix/trust/config_trust.h"
#include "platform/posix/trust/login_accounts.h"
#include "texts/service_texts.h"

namespace platform::posix {
namespace {

std::string Failed(FileAction action, const std::string& path, int error) {
  return texts::PublishedFileFailed(action, path, std::strerror(error));
}

// A short write moves `done` on: if 4 of 10 bytes went out, the next call starts at offset 4 with
// 6 left. Empty content succeeds without a write.
bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The folder that holds `path`, links resolved; nullopt when it cannot be.
std::optional<std::string> RealFolderOf(const std::string& path) {
  const std::string::size_type cut = path.find_last_of('/');
  if (cut == std::string::npos) return std::nullopt;
  // For "/a.txt" the cut is 0 and substr would give an empty string, which realpath rejects, so
  // root is named outright.
  const std::string folder = cut == 0 ? std::string("/") : path.substr(0, cut);
  char real[PATH_MAX];
  if (::realpath(folder.c_str(), real) == nullptr) return std::nullopt;
  return std::string(real);
}

// A new file beside `name` in `folder`, never one that was there: first
// "<name>.new" (a leftover of an interrupted write removed; unlink removes a
// link, never its target), and where that name is taken by what cannot be
// removed (a folder someone made there), a name with a random part, so a
// taken name never blocks a write. `freshName` is the name created.
ScopedFd CreateBeside(int folder, const std::string& name, std::string& freshName) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  freshName = name + ".new";
  ::unlinkat(folder, freshName.c_str(), 0);
  ScopedFd fd(::openat(folder, freshName.c_str(), kFlags, 0644));
  // Only a taken name is worth another try; other errors, such as a missing right, end the loop at
  // once.
  for (int tries = 0; !fd && errno == EEXIST && tries < 16; ++tries) {
    std::uint32_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) break;
    // The longest suffix, such as ".new.0000001f", is 13 characters and its terminator, so it fits
    // in 16.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".new.%08x", random);
    freshName = name + suffix;
    fd = ScopedFd(::openat(folder, freshName.c_str(), kFlags, 0644));
  }
  return fd;
}

}  // namespace

PosixPublishedFiles::PosixPublishedFiles(uid_t firstLoginUid) : firstLoginUid_(firstLoginUid) {}

std::string PosixPublishedFiles::StatusPath() { return std::string(kStatusFolder) + "/" + kStatusFileName; }

// An existing folder is accepted at first and then judged like a new one. lstat does not follow a
// link, so a link in the folder's place fails as not being a folder. The folder must belong to the
// effective user and be writable by neither group nor others: mode 0775 is refused.
std::string PosixPublishedFiles::PrepareStatusFolder() {
  if (::mkdir(kStatusFolder, 0755) != 0 && errno != EEXIST) {
    return Failed(FileAction::Created, kStatusFolder, errno);
  }
  struct stat st {};
  if (::lstat(kStatusFolder, &st) != 0) return Failed(FileAction::Examined, kStatusFolder, errno);
  const PathFacts facts{kStatusFolder, S_ISDIR(st.st_mode), false, st.st_uid, st.st_mode};
  if (auto why = TrustFault(facts, true, ::geteuid())) return texts::StatusFolderRefused(kStatusFolder, *why);
  return FolderChangeableByUsers(StatusPath());
}

std::string PosixPublishedFiles::FolderChangeableByUsers(const std::string& filePath) {
  if (filePath.empty() || filePath[0] != '/') return texts::PublishedPathNotFull(filePath);
  const PublishingFolder folder = OpenPublishingFolder(filePath, firstLoginUid_);
  if (folder.refused) return texts::PublishedFileChangeableByOthers(*folder.refused, filePath);
  return std::string();
}

// The content is written and synced before the rename, so a reader opening `path` finds the old
// file or the complete new one, never a part. Both names are resolved in the same open folder, so
// a folder swapped in the path meanwhile cannot redirect the write.
std::string PosixPublishedFiles::Replace(const std::string& path, const std::string& content) {
  if (path.empty() || path[0] != '/') return texts::PublishedPathNotFull(path);
  const PublishingFolder folder = OpenPublishingFolder(path, firstLoginUid_);
  if (folder.refused) return texts::PublishedFileChangeableByOthers(*folder.refused, path);
  const std::string name = path.substr(path.find_last_of('/') + 1);
  std::string freshName;
  ScopedFd fd = CreateBeside(folder.fd.Get(), name, freshName);
  // Used in error texts only: "/d/s" with the fresh name "s.new" gives "/d/s.new".
  const std::string fresh = path + freshName.substr(name.size());
  if (!fd) return Failed(FileAction::Created, fresh, errno);
  // The umask must not take away what readers need.
  if (::fchmod(fd.Get(), 0644) != 0 || !WriteAll(fd.Get(), content) || ::fsync(fd.Get()) != 0) {
    // The cleanup below may overwrite errno, so the cause is kept first.
    const int error = errno;
    ::unlinkat(folder.fd.Get(), freshName.c_str(), 0);
    return Failed(FileAction::Written, fresh, error);
  }
  // rename replaces whatever is at `path`, a link included, without following it.
  if (::renameat(folder.fd.Get(), freshName.c_str(), folder.fd.Get(), name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folder.fd.Get(), freshName.c_str(), 0);
    return Failed(FileAction::RenamedOver, path, error);
  }
  return std::string();
}

FileAtPath PosixPublishedFiles::Peek(const std::string& path, std::size_t headBytes) {
  const FileAtPath other{FileAtPath::Kind::Other, {}};
  if (path.empty() || path[0] != '/') return other;
  const PublishingFolder folder = OpenPublishingFolder(path, firstLoginUid_);
  if (folder.refused || !folder.fd) return other;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  // O_NONBLOCK: a FIFO in the file's place must not hold the service up.
  const ScopedFd fd(
      ::openat(folder.fd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // A missing file gives the default FileAtPath; a link, which O_NOFOLLOW makes the open reject,
  // counts as Other.
  if (!fd) return errno == ENOENT ? FileAtPath{} : other;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return other;
  FileAtPath found{FileAtPath::Kind::File, std::string(headBytes, '\0')};
  std::size_t got = 0;
  // Reads until headBytes are there or the file ends. With headBytes 64 and a 10-byte file, the
  // second read returns 0 and the head is cut to 10, dropping the zero padding.
  while (got < headBytes) {
    const ssize_t n = ::read(fd.Get(), found.head.data() + got, headBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return other;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  found.head.resize(got);
  return found;
}

// Compares the resolved folders, so neither file itself has to exist; a folder that cannot be
// resolved gives false.
bool PosixPublishedFiles::InFolderOf(const std::string& path, const std::string& file) {
  const std::optional<std::string> folder = RealFolderOf(file);
  const std::optional<std::string> pathFolder = RealFolderOf(path);
  if (!folder || !pathFolder) return false;
  // Root needs its own case, since appending a slash would make the prefix "//".
  if (*folder == "/") return true;
  // The added slash keeps siblings apart: "/srv/app/logs" is inside "/srv/app", "/srv/apple" is
  // not.
  return *pathFolder == *folder || pathFolder->rfind(*folder + "/", 0) == 0;
}

std::uint32_t PosixPublishedFiles::PublisherPid() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace platform::posix
