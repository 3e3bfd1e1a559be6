// What a restarted service needs to find each entry's current launch, in
// every mode: one small file per entry in a folder only root may change,
// written when the launch starts, rewritten when its first process hands
// over, removed when it ends. Only a record that parses, in a regular file
// of that folder, is a launch; anything else (a record of an older form, a
// link, a FIFO) is none, and reading it never blocks.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/follow/process_marks.h"

namespace platform::posix {

// A launch's watchdog socket (watchdog_socket.h): its name in the service's
// folder of them, and whose it is.
struct WatchdogRecord {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  bool operator==(const WatchdogRecord&) const = default;
};

struct LaunchRecord {
  enum class Mode {
    Scope,   // a scope unit made through systemd
    Cgroup,  // a cgroup beneath the service's own
    Keeper,  // followed by its keeper (launch_keeper.h)
  };
  Mode mode = Mode::Keeper;
  std::string cgroup;               // Scope, Cgroup: its path in the unified hierarchy
  unsigned long long cgroupId = 0;  // and its folder's inode number
  ProcessMark keeper;               // Keeper
  ProcessMark first;                // the first process; pid 0 when not known
  std::string session;              // logind's session the launch went into
  bool handedOver = false;          // the first process exited 0
  std::optional<uid_t> uid;         // the user it runs as; not in records of older forms
  std::optional<WatchdogRecord> watchdog;  // the launch has a watchdog socket
  bool operator==(const LaunchRecord&) const = default;
};

// The record as its file holds it, and back; nullopt for any text that is
// not a whole record of this form.
std::string RecordText(const LaunchRecord& record);
std::optional<LaunchRecord> ParseRecord(std::string_view text);

// Where the service keeps each entry's current launch.
inline constexpr const char* kLaunchRecordsFolder = "/run/vessik/launches";

class LaunchRecords {
 public:
  // `folder` is made (mode 0700) on the first Write; its parent, the
  // service's status folder, with mode 0755.
  explicit LaunchRecords(std::string folder = kLaunchRecordsFolder);

  // Records the entry's launch, replacing an earlier record; false when it
  // cannot be written.
  bool Write(const std::string& entryName, const LaunchRecord& record) const;
  // The entry's record, or nullopt: none, not a regular file, not a record
  // of this form, or in a folder others could change.
  std::optional<LaunchRecord> Read(const std::string& entryName) const;
  // Removes the entry's record if it is still `record` (a later launch's
  // stays).
  void Remove(const std::string& entryName, const LaunchRecord& record) const;

 private:
  std::string FileName(const std::string& entryName) const;
  std::string folder_;
};

// A launch's own record, kept up to date by the program that follows the
// launch. Default-made, it keeps nothing (a launch found again by a program
// that must change nothing).
class KeptRecord {
 public:
  KeptRecord() = default;
  // Writes `record` for `entryName`.
  KeptRecord(std::shared_ptr<const LaunchRecords> records, std::string entryName, LaunchRecord record);
  // Rewrites the record with the hand-over, once.
  void HandOver();
  // Removes the record, once.
  void Ended();

 private:
  std::shared_ptr<const LaunchRecords> records_;
  std::string entryName_;
  LaunchRecord record_;
};

}  // namespace platform::posix
