/*
 * Resolves the folder of a file to its real path, then walks down from "/" one descriptor at a
 * time, judging each folder before opening the next. StepFault combines the folder's own verdict
 * with the exception for root's sticky folders, where the next entry is judged instead. The walk
 * ends with either the last folder's descriptor or the first refusal, never both.
 */
#include "platform/posix/service_host/publishing_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/posix/trust/login_accounts.h"

namespace platform::posix {
namespace {

// Callers pass errno as an argument so that it is read before anything here can change it.
LinuxUntrustedStep OsFault(const std::string& path, LinuxPathFault fault, int error) {
  LinuxPathFacts facts;
  facts.fault = fault;
  facts.osWords = std::strerror(error);
  return {path, facts, LinuxTrustFix::FolderToRoot};
}

// What is wrong with a folder that is not shared for new entries alone;
// nullopt when it is a system account's and nobody else may write it.
std::optional<LinuxPathFacts> FolderFault(const struct stat& st, uid_t firstLoginUid) {
  LinuxPathFacts fault;
  fault.owner = st.st_uid;
  fault.trustedOwner = 0;
  fault.mode = st.st_mode;
  // The first fault found is the one reported, so a login account's folder that is also
  // world-writable is named for its owner.
  if (!S_ISDIR(st.st_mode)) fault.fault = LinuxPathFault::NotAFolder;
  else if (!IsSystemAccount(st.st_uid, firstLoginUid)) fault.fault = LinuxPathFault::WrongOwner;
  else if (st.st_mode & S_IWOTH) fault.fault = LinuxPathFault::WritableByOthers;
  else if (st.st_mode & S_IWGRP) fault.fault = LinuxPathFault::WritableByGroup;
  else return std::nullopt;
  return fault;
}

// Root's sticky folder shares only the right to add entries: an entry of
// root's or a system account's there can be renamed or removed by nobody
// else. `last`: the entry is the file itself, which may not be there yet.
std::optional<LinuxUntrustedStep> SharedEntryFault(int folder, const std::string& folderPath, const struct stat& st,
                                                   const std::string& name, bool last, uid_t firstLoginUid) {
  const std::string entryPath = (folderPath == "/" ? "" : folderPath) + "/" + name;
  struct stat entry {};
  // Without following links, a link is judged by its own owner, not by that of its target.
  if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    // Only the file itself may be absent; a folder missing on the way is a fault, since the walk
    // has to open it next.
    if (last && errno == ENOENT) return std::nullopt;
    return OsFault(entryPath, LinuxPathFault::CannotBeExamined, errno);
  }
  if (IsSystemAccount(entry.st_uid, firstLoginUid)) return std::nullopt;
  LinuxPathFacts shared;
  shared.fault = LinuxPathFault::OthersEntryInSharedFolder;
  shared.owner = entry.st_uid;
  shared.sharedFolder = folderPath;
  shared.mode = st.st_mode;
  return LinuxUntrustedStep{entryPath, shared, LinuxTrustFix::EntryToRoot};
}

// Judges the open `folder`; `next` matters only when the folder is shared, because elsewhere
// nobody but its system account can change the entries.
std::optional<LinuxUntrustedStep> StepFault(int folder, const std::string& folderPath, const std::string& next,
                                            bool last, uid_t firstLoginUid) {
  struct stat st {};
  if (::fstat(folder, &st) != 0) return OsFault(folderPath, LinuxPathFault::CannotBeExamined, errno);
  const std::optional<LinuxPathFacts> why = FolderFault(st, firstLoginUid);
  if (!why) return std::nullopt;
  // A root folder of mode 1777 is faulted by FolderFault as writable by others and excused here.
  // The owner must be root, as a sticky folder's owner may still rename or remove anyone's
  // entries.
  const bool sharedForNewEntries = S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0;
  if (!sharedForNewEntries) return LinuxUntrustedStep{folderPath, *why, LinuxTrustFix::FolderToRoot};
  return SharedEntryFault(folder, folderPath, st, next, last, firstLoginUid);
}

// Empty parts are skipped, so "/" gives no names and "/run/app" gives "run" and "app".
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> names;
  std::string::size_type at = 0;
  while (at < path.size()) {
    const std::string::size_type slash = path.find('/', at);
    const std::string::size_type end = slash == std::string::npos ? path.size() : slash;
    if (end > at) names.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

}  // namespace

PublishingFolder OpenPublishingFolder(const std::string& filePath, uid_t firstLoginUid) {
  PublishingFolder result;
  const std::string::size_type cut = filePath.find_last_of('/');
  // For "/status" the cut is at 0, and the folder is "/" rather than an empty string.
  const std::string folder = cut == 0 ? std::string("/") : filePath.substr(0, cut);
  const std::string fileName = filePath.substr(cut + 1);
  // Links are resolved up front, so an ordinary link in the configured path is accepted although
  // the walk below refuses links. The folder must already exist.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  if (!real) {
    result.refused = OsFault(folder, LinuxPathFault::CannotBeResolved, errno);
    return result;
  }
  const std::vector<std::string> names = Components(real.get());
  ScopedFd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string currentPath = "/";
  if (!current) {
    result.refused = OsFault(currentPath, LinuxPathFault::CannotBeOpened, errno);
    return result;
  }
  // One pass more than there are names: for "/run/app/status" the passes judge "/", "/run" and
  // "/run/app" with next entries "run", "app" and "status", and the last pass opens nothing.
  for (std::size_t i = 0; i <= names.size(); ++i) {
    const bool last = i == names.size();
    const std::string& next = last ? fileName : names[i];
    if (auto fault = StepFault(current.Get(), currentPath, next, last, firstLoginUid)) {
      result.refused = std::move(fault);
      return result;
    }
    if (last) break;
    // Opened relative to the folder just judged, so renaming a parent meanwhile cannot lead the
    // walk elsewhere.
    ScopedFd opened(::openat(current.Get(), next.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Saved before the path is extended, which may change errno.
    const int error = errno;
    currentPath = (currentPath == "/" ? "" : currentPath) + "/" + next;
    // A link here was swapped in after the path was resolved.
    if (!opened) {
      result.refused = OsFault(currentPath, LinuxPathFault::CannotBeOpened, error);
      return result;
    }
    current = std::move(opened);
  }
  result.fd = std::move(current);
  return result;
}

}  // namespace platform::posix
