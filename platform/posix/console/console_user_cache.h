// The console user, asked of logind only when its state may have changed.
// Loading sd-login costs milliseconds of CPU, and with several programs
// waiting for a user it would be asked many times a tick. logind keeps its
// state in files below /run/systemd that it replaces whole on every change,
// which moves the modification time of their folders; while those stay the
// same the last answer stands.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/console/console_user.h"

namespace platform::posix {

class ConsoleUserCache {
 public:
  // `stateRoot` is logind's folder; an answer is never older than `maxAge`.
  explicit ConsoleUserCache(std::string stateRoot = "/run/systemd",
                            std::chrono::seconds maxAge = std::chrono::seconds(60));

  // What QueryActiveConsoleUser("seat0") would say now (a copy the caller owns).
  std::unique_ptr<ConsoleUser> Query();

 private:
  struct Stamp {
    int error = 0;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const Stamp& other) const;
  };

  std::vector<Stamp> TakeStamps() const;
  static bool QuietLongEnough(const std::vector<Stamp>& stamps);

  std::string stateRoot_;
  std::chrono::seconds maxAge_;
  bool reusable_ = false;
  std::vector<Stamp> stamps_;
  std::chrono::steady_clock::time_point asked_{};
  std::optional<ConsoleUser> answer_;
};

}  // namespace platform::posix
