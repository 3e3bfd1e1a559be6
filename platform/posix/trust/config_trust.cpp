#include "platform/posix/trust/config_trust.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/shell_words.h"

namespace platform::posix {
namespace {

std::string OctalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 07777));
  return text;
}

PathFacts FactsOf(const std::string& path, const struct stat& st) {
  return {path, S_ISDIR(st.st_mode), S_ISREG(st.st_mode), st.st_uid, st.st_mode};
}

// The path's next step inside each folder above it, nearest first: the sticky
// rule asks who owns that entry.
struct Step {
  std::string folder;
  std::string entry;
};

std::vector<Step> StepsAbove(const std::string& path) {
  std::vector<Step> steps;
  std::string entry = path;
  for (const std::string& folder : FoldersAbove(path)) {
    steps.push_back({folder, entry});
    entry = folder;
  }
  return steps;
}

std::string OwnerName(uid_t owner) { return owner == 0 ? std::string("root") : "user " + std::to_string(owner); }

// Root takes a folder over and alone may write it.
std::string FolderFix(const std::string& folder) {
  return "chown root -- " + ShellQuoted(folder) + " && chmod go-w -- " + ShellQuoted(folder);
}

std::string Refusal(const std::string& configPath, const UntrustedStep& step) {
  return "The configuration file \"" + configPath + "\" is ignored: \"" + step.path + "\" " + step.why +
         ". " + step.fix;
}

UntrustedStep FolderStep(const std::string& folder, const std::string& why) {
  return {folder, why,
          "The file and every folder above it must belong to root and be writable by nobody else, "
          "for example: " + FolderFix(folder)};
}

// Someone else may have written the file and may still hold it open: a fix
// in place would keep their text and their handle. Read it, then replace it.
UntrustedStep FileStep(const std::string& file, const std::string& why) {
  return {file, why,
          "Someone else may have written it, and may still hold it open, so do not repair it in place: "
          "read it (cat -- " + ShellQuoted(file) + "), then, as root, delete it and make a new one to "
          "write the configuration into: rm -f -- " + ShellQuoted(file) + " && install -m 644 -- /dev/null " +
          ShellQuoted(file)};
}

std::string Resolved(const std::string& path, int& error) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  error = real ? 0 : errno;
  return real ? std::string(real.get()) : std::string();
}

// The steps above both spellings of the file, each once.
std::vector<Step> StepsToCheck(const std::string& written, const std::string& real) {
  std::vector<Step> steps = StepsAbove(real);
  if (!written.empty() && written.front() == '/') {
    for (const Step& step : StepsAbove(written)) {
      const bool known = std::any_of(steps.begin(), steps.end(), [&](const Step& s) {
        return s.folder == step.folder && s.entry == step.entry;
      });
      if (!known) steps.push_back(step);
    }
  }
  return steps;
}

// A sticky folder of the trusted owner shares only the right to add
// entries: what it holds can be renamed or removed only by the entry's
// owner. Its other faults (its owner, not being a folder) still count.
bool SharedOnlyForNewEntries(const PathFacts& folder, uid_t trustedOwner) {
  return folder.isDirectory && folder.owner == trustedOwner && (folder.mode & S_ISVTX) != 0;
}

std::optional<UntrustedStep> CheckStep(const Step& step, uid_t trustedOwner) {
  struct stat st {};
  if (::stat(step.folder.c_str(), &st) != 0) {
    return FolderStep(step.folder, std::string("cannot be examined (") + std::strerror(errno) + ")");
  }
  const PathFacts folder = FactsOf(step.folder, st);
  std::optional<std::string> why = TrustProblem(folder, true, trustedOwner);
  if (!why) return std::nullopt;
  if (!SharedOnlyForNewEntries(folder, trustedOwner)) return FolderStep(step.folder, *why);
  struct stat entry {};
  if (::lstat(step.entry.c_str(), &entry) != 0) {
    return FolderStep(step.entry, std::string("cannot be examined (") + std::strerror(errno) + ")");
  }
  if (entry.st_uid == trustedOwner) return std::nullopt;
  // The folder must stay shared (it is /tmp, say): the entry changes hands.
  return UntrustedStep{step.entry,
                       "belongs to " + OwnerName(entry.st_uid) + " and stands in \"" + step.folder +
                           "\", which others may write to (mode " + OctalMode(folder.mode) + ")",
                       "Only root's own entries there are safe from others, for example: chown -h root -- " +
                           ShellQuoted(step.entry)};
}

std::optional<UntrustedStep> CheckSteps(const std::vector<Step>& steps, uid_t trustedOwner) {
  for (const Step& step : steps) {
    if (auto found = CheckStep(step, trustedOwner)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> TrustProblem(const PathFacts& facts, bool wantDirectory,
                                        uid_t trustedOwner) {
  if (wantDirectory && !facts.isDirectory) return "is not a folder";
  if (!wantDirectory && !facts.isRegular) return "is not a regular file";
  if (facts.owner != trustedOwner) {
    return "belongs to " + std::string(facts.owner == 0 ? "root" : "user " + std::to_string(facts.owner)) +
           ", not to " + OwnerName(trustedOwner);
  }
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
  result.missing = error == ENOENT || error == ENOTDIR;
  if (result.missing) return result;  // no problem
  if (error != 0) {
    result.problem = Refusal(path, FolderStep(path, std::string("cannot be resolved (") + std::strerror(error) + ")"));
    return result;
  }
  ScopedFd fd(::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0) {
    result.missing = errno == ENOENT;
    if (result.missing) return result;
    result.problem = Refusal(path, FolderStep(real, std::string("cannot be opened (") + std::strerror(errno) + ")"));
    return result;
  }
  if (auto why = TrustProblem(FactsOf(real, st), false, trustedOwner)) {
    result.problem = Refusal(path, FileStep(real, *why));
    return result;
  }
  if (auto step = CheckSteps(StepsToCheck(path, real), trustedOwner)) {
    result.problem = Refusal(path, *step);
    return result;
  }
  result.fd = std::move(fd);
  return result;
}

std::optional<UntrustedStep> FirstUntrustedStep(const std::string& path, uid_t trustedOwner) {
  int error = 0;
  const std::string real = Resolved(path, error);
  if (error != 0) return FolderStep(path, std::string("cannot be resolved (") + std::strerror(error) + ")");
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) {
    return FolderStep(real, std::string("cannot be examined (") + std::strerror(errno) + ")");
  }
  if (auto why = TrustProblem(FactsOf(real, st), false, trustedOwner)) {
    return UntrustedStep{real, *why, "It and every folder above it should belong to root and be writable by "
                                     "nobody else, for example: " + FolderFix(real)};
  }
  return CheckSteps(StepsToCheck(path, real), trustedOwner);
}

}  // namespace platform::posix
