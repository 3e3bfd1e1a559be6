/*
 * Opens a configuration file only when the file and the folders above it belong to one given owner
 * and neither group nor others may write to them. OpenTrustedFile resolves links, opens the
 * result, judges the opened file and then the folders, and hands out the descriptor only after all
 * of that passes; a missing file is reported as `missing` without a problem. FirstUntrustedStep
 * applies the same rules without opening the file and returns the first path that fails. Both take
 * the rules from TrustProblem and the walk up to the root from FoldersAbove.
 */
#include "config_trust.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::posix {
namespace {

std::string OctalMode(mode_t mode) {
  char text[8];
  // At most four digits remain after the mask, so the text fits: 0664 gives "664" and 01777 gives
  // "1777".
  std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 07777));
  return text;
}

PathFacts FactsOf(const std::string& path, const struct stat& st) {
  return {path, S_ISDIR(st.st_mode), S_ISREG(st.st_mode), st.st_uid, st.st_mode};
}

std::string Explain(const std::string& configPath, const std::string& culprit,
                    const std::string& why) {
  return "The configuration file \"" + configPath + "\" is ignored: \"" + culprit + "\" " + why +
         ". The file and every folder above it must belong to root and be writable by nobody "
         "else, for example: chown root \"" + culprit + "\" && chmod go-w \"" + culprit + "\"";
}

std::string Resolved(const std::string& path, int& error) {
  // ::realpath allocates its result when given a null buffer, so std::free has to release it.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  error = real ? 0 : errno;
  return real ? std::string(real.get()) : std::string();
}

// The folders above both spellings of the file, each once.
std::vector<std::string> FoldersToCheck(const std::string& written, const std::string& real) {
  // With /etc/app.conf linking to /srv/conf/app.conf this gives /srv/conf, /srv and /, then /etc,
  // because whoever can write to /etc could replace the link. A relative `written` adds no
  // folders.
  std::vector<std::string> folders = FoldersAbove(real);
  if (!written.empty() && written.front() == '/') {
    for (const std::string& folder : FoldersAbove(written)) {
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        folders.push_back(folder);
      }
    }
  }
  return folders;
}

std::optional<UntrustedStep> CheckFolders(const std::vector<std::string>& folders, uid_t trustedOwner) {
  for (const std::string& folder : folders) {
    struct stat st {};
    // ::stat follows links, so a linked folder is judged by its target.
    if (::stat(folder.c_str(), &st) != 0) {
      return UntrustedStep{folder, std::string("cannot be examined (") + std::strerror(errno) + ")"};
    }
    if (auto why = TrustProblem(FactsOf(folder, st), true, trustedOwner)) {
      return UntrustedStep{folder, *why};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> TrustProblem(const PathFacts& facts, bool wantDirectory,
                                        uid_t trustedOwner) {
  if (wantDirectory && !facts.isDirectory) return "is not a folder";
  if (!wantDirectory && !facts.isRegular) return "is not a regular file";
  if (facts.owner != trustedOwner) {
    return "belongs to user " + std::to_string(facts.owner) + ", not to " +
           (trustedOwner == 0 ? std::string("root") : "user " + std::to_string(trustedOwner));
  }
  // The sticky bit makes no difference: a folder with mode 1777 fails here.
  if (facts.mode & S_IWOTH) return "is writable by others (mode " + OctalMode(facts.mode) + ")";
  if (facts.mode & S_IWGRP) return "is writable by its group (mode " + OctalMode(facts.mode) + ")";
  return std::nullopt;
}

std::vector<std::string> FoldersAbove(const std::string& path) {
  std::vector<std::string> folders;
  std::string rest = path;
  while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
  for (;;) {
    std::string::size_type slash = rest.rfind('/');
    if (slash == std::string::npos) break;
    // The root keeps its slash, so /etc/app.conf gives /etc and then /.
    rest.resize(slash == 0 ? 1 : slash);
    folders.push_back(rest);
    if (slash == 0) break;
  }
  return folders;
}

TrustedFile OpenTrustedFile(const std::string& path, uid_t trustedOwner) {
  TrustedFile result;
  int error = 0;
  std::string real = Resolved(path, error);
  // A link whose target does not exist counts as missing too.
  result.missing = error == ENOENT || error == ENOTDIR;
  if (result.missing) return result;  // no problem
  if (error != 0) {
    result.problem = Explain(path, path, std::string("cannot be resolved (") + std::strerror(error) + ")");
    return result;
  }
  // O_NONBLOCK keeps a FIFO from blocking the open. O_NOFOLLOW makes it fail when the last
  // component has become a link since it was resolved.
  ScopedFd fd(::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  // ::fstat examines the file that was opened, so a replacement at the path afterwards does not
  // change what is judged.
  if (!fd || ::fstat(fd.Get(), &st) != 0) {
    result.missing = errno == ENOENT;
    if (result.missing) return result;
    result.problem = Explain(path, real, std::string("cannot be opened (") + std::strerror(errno) + ")");
    return result;
  }
  if (auto why = TrustProblem(FactsOf(real, st), false, trustedOwner)) {
    result.problem = Explain(path, real, *why);
    return result;
  }
  if (auto step = CheckFolders(FoldersToCheck(path, real), trustedOwner)) {
    result.problem = Explain(path, step->path, step->why);
    return result;
  }
  result.fd = std::move(fd);
  return result;
}

std::optional<UntrustedStep> FirstUntrustedStep(const std::string& path, uid_t trustedOwner) {
  int error = 0;
  const std::string real = Resolved(path, error);
  // A missing file is a failing step here, unlike in OpenTrustedFile.
  if (error != 0) return UntrustedStep{path, std::string("cannot be resolved (") + std::strerror(error) + ")"};
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) {
    return UntrustedStep{real, std::string("cannot be examined (") + std::strerror(errno) + ")"};
  }
  if (auto why = TrustProblem(FactsOf(real, st), false, trustedOwner)) return UntrustedStep{real, *why};
  return CheckFolders(FoldersToCheck(path, real), trustedOwner);
}

}  // namespace platform::posix
