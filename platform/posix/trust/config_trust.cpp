#include "platform/posix/trust/config_trust.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "texts/service_texts.h"

namespace platform::posix {
namespace {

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

// A step the OS could not tell about, with its own words for why.
LinuxPathFacts Unknown(LinuxPathFault fault, int error) {
  LinuxPathFacts facts;
  facts.fault = fault;
  facts.osWords = std::strerror(error);
  return facts;
}

// Root takes a folder over and alone may write it.
UntrustedStep FolderStep(const std::string& folder, const LinuxPathFacts& why) {
  return {folder, why, LinuxTrustFix::FolderToRoot};
}

// Someone else may have written the file and may still hold it open: the
// fix replaces it rather than repairing it in place.
UntrustedStep FileStep(const std::string& file, const LinuxPathFacts& why) {
  return {file, why, LinuxTrustFix::ReplaceFile};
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
    return FolderStep(step.folder, Unknown(LinuxPathFault::CannotBeExamined, errno));
  }
  const PathFacts folder = FactsOf(step.folder, st);
  std::optional<LinuxPathFacts> why = TrustFault(folder, true, trustedOwner);
  if (!why) return std::nullopt;
  if (!SharedOnlyForNewEntries(folder, trustedOwner)) return FolderStep(step.folder, *why);
  struct stat entry {};
  if (::lstat(step.entry.c_str(), &entry) != 0) {
    return FolderStep(step.entry, Unknown(LinuxPathFault::CannotBeExamined, errno));
  }
  if (entry.st_uid == trustedOwner) return std::nullopt;
  // The folder must stay shared (it is /tmp, say): the entry changes hands.
  LinuxPathFacts shared;
  shared.fault = LinuxPathFault::OthersEntryInSharedFolder;
  shared.owner = entry.st_uid;
  shared.sharedFolder = step.folder;
  shared.mode = folder.mode;
  return UntrustedStep{step.entry, shared, LinuxTrustFix::EntryToRoot};
}

std::optional<UntrustedStep> CheckSteps(const std::vector<Step>& steps, uid_t trustedOwner) {
  for (const Step& step : steps) {
    if (auto found = CheckStep(step, trustedOwner)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<LinuxPathFacts> TrustFault(const PathFacts& facts, bool wantDirectory, uid_t trustedOwner) {
  LinuxPathFacts fault;
  fault.owner = facts.owner;
  fault.trustedOwner = trustedOwner;
  fault.mode = facts.mode;
  if (wantDirectory && !facts.isDirectory) fault.fault = LinuxPathFault::NotAFolder;
  else if (!wantDirectory && !facts.isRegular) fault.fault = LinuxPathFault::NotARegularFile;
  else if (facts.owner != trustedOwner) fault.fault = LinuxPathFault::WrongOwner;
  else if (facts.mode & S_IWOTH) fault.fault = LinuxPathFault::WritableByOthers;
  else if (facts.mode & S_IWGRP) fault.fault = LinuxPathFault::WritableByGroup;
  else return std::nullopt;
  return fault;
}

std::optional<std::string> TrustProblem(const PathFacts& facts, bool wantDirectory, uid_t trustedOwner) {
  const std::optional<LinuxPathFacts> fault = TrustFault(facts, wantDirectory, trustedOwner);
  if (!fault) return std::nullopt;
  return texts::LinuxPathFaultWhy(*fault);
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
    const UntrustedStep step = FolderStep(path, Unknown(LinuxPathFault::CannotBeResolved, error));
    result.problem = texts::ConfigurationIgnored(path, step);
    return result;
  }
  ScopedFd fd(::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0) {
    const int openError = errno;
    result.missing = openError == ENOENT;
    if (result.missing) return result;
    result.denied = openError == EACCES || openError == EPERM;
    const UntrustedStep step = FolderStep(real, Unknown(LinuxPathFault::CannotBeOpened, openError));
    result.problem = texts::ConfigurationIgnored(path, step);
    return result;
  }
  if (auto why = TrustFault(FactsOf(real, st), false, trustedOwner)) {
    result.problem = texts::ConfigurationIgnored(path, FileStep(real, *why));
    return result;
  }
  if (auto step = CheckSteps(StepsToCheck(path, real), trustedOwner)) {
    result.problem = texts::ConfigurationIgnored(path, *step);
    return result;
  }
  result.fd = std::move(fd);
  return result;
}

std::optional<UntrustedStep> FirstUntrustedStep(const std::string& path, uid_t trustedOwner) {
  int error = 0;
  const std::string real = Resolved(path, error);
  if (error != 0) return FolderStep(path, Unknown(LinuxPathFault::CannotBeResolved, error));
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) {
    return FolderStep(real, Unknown(LinuxPathFault::CannotBeExamined, errno));
  }
  if (auto why = TrustFault(FactsOf(real, st), false, trustedOwner)) {
    return UntrustedStep{real, *why, LinuxTrustFix::ProgramToRoot};
  }
  return CheckSteps(StepsToCheck(path, real), trustedOwner);
}

}  // namespace platform::posix
