// The launch records on disk: one file per watch entry in
// C:\ProgramData\Vessik\launches, a folder only the service's account and
// administrators can change (kept as the service's own, as the status
// folder is: own_data_folder.h). Written at launch, rewritten on change,
// removed when the launch ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/follow/launch_record.h"
#include "platform/win32/trust/opened_trust.h"

namespace platform::win32 {

class LaunchRecords {
 public:
  // `writes`: the service, which secures the folder and writes, replaces
  // and removes records; otherwise a looking tool, which only reads.
  // `folderSecurity` reads the folders' owners and access lists.
  LaunchRecords(std::string folder, bool writes, SecurityReader folderSecurity = &ReadSecurity)
      : folder_(std::move(folder)), writes_(writes), folderSecurity_(folderSecurity) {}

  // C:\ProgramData\Vessik\launches.
  static std::string ServiceFolder();

  bool Writes() const { return writes_; }

  // The service: makes sure the folder (and the one above) is its own the
  // first time (own_data_folder.h), then remembers that it is. Empty when
  // the folder may be used, else the operator's text. A looking tool's are
  // always usable.
  std::string Prepare();

  // The entry's record, or nullopt when there is none, or the file there
  // does not parse or is not a regular file (a link, a folder, a device, a
  // pipe). Opened without following links and never waited on.
  std::optional<LaunchRecord> Read(const std::string& entryName) const;

  // Makes the entry's record say `record` (written aside, then moved over).
  // Empty, or the OS's text of what failed.
  std::string Write(const std::string& entryName, const LaunchRecord& record) const;

  // Removes the entry's record if it is still the record of the launch whose
  // first process is `first` (or does not parse): a newer launch's stays.
  void Remove(const std::string& entryName, const LaunchProcess& first) const;

  // Every record in the folder that parses.
  std::vector<LaunchRecord> All() const;

 private:
  std::string PathOf(const std::string& entryName) const;

  std::string folder_;
  bool writes_;
  SecurityReader folderSecurity_;
  bool prepared_ = false;
};

}  // namespace platform::win32
