#include "platform/posix/service_host/run_folder_published_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/base/scoped_fd.h"
#include "platform/service_names.h"
#include "platform/posix/trust/config_trust.h"
#include "texts/service_texts.h"

namespace platform::posix {
namespace {


std::string Failed(FileAction action, const std::string& path, int error) {
  return texts::PublishedFileFailed(action, path, std::strerror(error));
}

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

// The folder of an absolute `filePath`, "/" for a file at the root.
std::string FolderOf(const std::string& filePath) {
  const std::string::size_type cut = filePath.find_last_of('/');
  return cut == 0 || cut == std::string::npos ? std::string("/") : filePath.substr(0, cut);
}

}  // namespace

std::string PosixPublishedFiles::StatusPath() { return std::string(kStatusFolder) + "/" + kStatusFileName; }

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
  const std::string folder = FolderOf(filePath);
  char real[PATH_MAX];
  if (::realpath(folder.c_str(), real) == nullptr) return Failed(FileAction::Resolved, folder, errno);
  std::vector<std::string> folders = FoldersAbove(filePath);
  if (folder != real) {
    for (std::string& above : FoldersAbove(std::string(real) + "/x")) folders.push_back(std::move(above));
  }
  for (const std::string& step : folders) {
    struct stat st {};
    if (::stat(step.c_str(), &st) != 0) return Failed(FileAction::Examined, step, errno);
    const PathFacts facts{step, S_ISDIR(st.st_mode), S_ISREG(st.st_mode), st.st_uid, st.st_mode};
    if (auto why = TrustFault(facts, true, 0)) return texts::PublishedFileChangeableByOthers(step, *why, filePath);
  }
  return std::string();
}

std::string PosixPublishedFiles::Replace(const std::string& path, const std::string& content) {
  const std::string fresh = path + ".new";
  // A leftover of an interrupted write; unlink removes a link, never its target.
  ::unlink(fresh.c_str());
  ScopedFd fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return Failed(FileAction::Created, fresh, errno);
  // The umask must not take away what readers need.
  if (::fchmod(fd.Get(), 0644) != 0 || !WriteAll(fd.Get(), content) || ::fsync(fd.Get()) != 0) {
    const int error = errno;
    ::unlink(fresh.c_str());
    return Failed(FileAction::Written, fresh, error);
  }
  // rename replaces whatever is at `path`, a link included, without following it.
  if (::rename(fresh.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(fresh.c_str());
    return Failed(FileAction::RenamedOver, path, error);
  }
  return std::string();
}

std::uint32_t PosixPublishedFiles::PublisherPid() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace platform::posix
