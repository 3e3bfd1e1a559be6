#include "platform/posix/console/session_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/console/launch_scopes.h"
#include "platform/posix/processes/proc_names.h"

namespace platform::posix {

SessionRecords::SessionRecords(std::string folder) : folder_(std::move(folder)) {}

// The entry's name escaped as for its cgroups, so that every section name has
// a file of its own.
std::string SessionRecords::FileOf(const std::string& entryName) const {
  return folder_ + "/" + ScopeUnitPrefix(entryName) + "session";
}

bool SessionRecords::Write(const std::string& entryName, const SessionMark& mark) const {
  // The folder above is the service's status folder, which users may read.
  const std::string parent = folder_.substr(0, folder_.rfind('/'));
  if (!parent.empty() && ::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
  if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
  const std::string file = FileOf(entryName);
  const std::string temporary = file + ".new";
  const std::string text = "keeper " + std::to_string(mark.keeper) + " " + std::to_string(mark.startTime) + "\n";
  {
    const ScopedFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd || ::write(fd.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
  }
  return ::rename(temporary.c_str(), file.c_str()) == 0;
}

std::optional<SessionMark> SessionRecords::Read(const std::string& entryName) const {
  const ScopedFd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string text;
  const std::string name = FileOf(entryName).substr(folder_.size() + 1);
  if (!folder || !ReadSmallFile(folder.Get(), name.c_str(), text)) return std::nullopt;
  // An older record named a session, which no longer tells a launch apart.
  long long keeper = 0;
  unsigned long long startTime = 0;
  int end = 0;
  if (std::sscanf(text.c_str(), "keeper %lld %llu%n", &keeper, &startTime, &end) != 2 || keeper <= 1 ||
      text.substr(static_cast<std::size_t>(end)) != "\n") {
    return std::nullopt;
  }
  return SessionMark{static_cast<pid_t>(keeper), startTime};
}

void SessionRecords::Remove(const std::string& entryName) const { ::unlink(FileOf(entryName).c_str()); }

}  // namespace platform::posix
