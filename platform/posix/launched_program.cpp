#include "launched_program.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace platform::posix {

bool CgroupPopulated(const std::string& folder) {
  const ScopedFd events(::open((folder + "/cgroup.events").c_str(), O_RDONLY | O_CLOEXEC));
  if (!events) return false;
  std::array<char, 256> buffer;
  ssize_t got;
  do {
    got = ::read(events.Get(), buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  const std::string_view text(buffer.data(), static_cast<std::size_t>(got));
  return text.starts_with("populated 1") || text.find("\npopulated 1") != std::string_view::npos;
}

bool ScopeProgram::Running() {
  return CgroupPopulated(folder_);
}

bool PidfdProgram::Running() {
  if (!pidfd_) return false;
  pollfd ready{pidfd_.Get(), POLLIN, 0};
  int result;
  do {
    result = ::poll(&ready, 1, 0);
  } while (result < 0 && errno == EINTR);
  return result == 0;
}

}  // namespace platform::posix
