#include "platform/posix/console/console_user_cache.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform::posix {

bool ConsoleUserCache::Stamp::operator==(const Stamp& other) const {
  return error == other.error && device == other.device && inode == other.inode &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

ConsoleUserCache::ConsoleUserCache(std::string stateRoot, std::chrono::seconds maxAge)
    : stateRoot_(std::move(stateRoot)), maxAge_(maxAge) {}

std::unique_ptr<ConsoleUser> ConsoleUserCache::Query() {
  auto now = std::chrono::steady_clock::now();
  std::vector<Stamp> stamps = TakeStamps();
  if (reusable_ && stamps == stamps_ && now - asked_ < maxAge_) {
    return answer_ ? std::make_unique<ConsoleUser>(*answer_) : nullptr;
  }
  std::unique_ptr<ConsoleUser> user = QueryActiveConsoleUser(kConsoleSeat);
  reusable_ = QuietLongEnough(stamps);
  stamps_ = std::move(stamps);
  asked_ = now;
  answer_.reset();
  if (user) answer_ = *user;
  return user;
}

std::vector<ConsoleUserCache::Stamp> ConsoleUserCache::TakeStamps() const {
  std::vector<Stamp> stamps;
  for (const char* folder : {"/seats", "/sessions"}) {
    struct stat st {};
    Stamp stamp;
    if (::stat((stateRoot_ + folder).c_str(), &st) != 0) {
      stamp.error = errno;
    } else {
      stamp = {0, st.st_dev, st.st_ino, st.st_mtim};
    }
    stamps.push_back(stamp);
  }
  return stamps;
}

// File times advance in coarse steps: a change within the same step as the
// stamp would leave it unmoved. Only an answer given after the folders have
// been still for a second can be trusted to see the next change move them.
bool ConsoleUserCache::QuietLongEnough(const std::vector<Stamp>& stamps) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  for (const Stamp& stamp : stamps) {
    if (stamp.error == 0 && now.tv_sec - stamp.modified.tv_sec < 2) return false;
  }
  return true;
}

}  // namespace platform::posix
