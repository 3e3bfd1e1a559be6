// What a restarted service needs to find a launch that is followed by its
// keeper (launch_keeper.h): one small file per entry, written when the launch starts and
// removed when it ends, in a folder only root may write.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform::posix {

// A launch's keeper, told apart from a later process with its pid by its
// start.
struct SessionMark {
  pid_t keeper = 0;
  unsigned long long startTime = 0;  // the keeper's start, in clock ticks since boot
};

class SessionRecords {
 public:
  // `folder` is made (mode 0700) on the first Write.
  explicit SessionRecords(std::string folder = "/run/vessik/sessions");

  // Records the launch of the entry, replacing an earlier record; false when
  // it cannot be written.
  bool Write(const std::string& entryName, const SessionMark& mark) const;
  // The entry's record, or nullopt (also for a record this service cannot
  // read, such as one of an older form).
  std::optional<SessionMark> Read(const std::string& entryName) const;
  void Remove(const std::string& entryName) const;

 private:
  std::string FileOf(const std::string& entryName) const;
  std::string folder_;
};

}  // namespace platform::posix
