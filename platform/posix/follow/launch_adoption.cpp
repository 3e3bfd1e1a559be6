#include "platform/posix/follow/launch_adoption.h"

#include "platform/posix/cgroups/cgroup_files.h"
#include "platform/posix/cgroups/launch_scopes.h"
#include "platform/posix/follow/cgroup_program.h"
#include "platform/posix/follow/keeper_program.h"

namespace platform::posix {
namespace {

// The record's cgroup is one made for this entry's launches, and the very
// folder that was made for this launch (not a later one of the same name).
bool IsTheRecordedCgroup(const LaunchRecord& record, const std::string& entryName, const std::string& unifiedRoot) {
  if (unifiedRoot.empty()) return false;
  const std::string name = record.cgroup.substr(record.cgroup.rfind('/') + 1);
  if (!name.starts_with(ScopeUnitPrefix(entryName)) || !name.ends_with(".scope")) return false;
  const unsigned long long id = CgroupFolderId(unifiedRoot + record.cgroup);
  return id != 0 && id == record.cgroupId;
}

}  // namespace

std::unique_ptr<WatchedLaunch> AdoptRecordedLaunch(const LaunchRecord& record, const std::string& entryName,
                                                   const std::string& unifiedRoot, const std::string& procRoot) {
  std::unique_ptr<WatchedLaunch> program;
  if (record.mode == LaunchRecord::Mode::Keeper) {
    program = std::make_unique<KeeperProgram>(record, procRoot);
  } else if (IsTheRecordedCgroup(record, entryName, unifiedRoot)) {
    program = std::make_unique<CgroupProgram>(unifiedRoot, record, procRoot);
  }
  if (!program || !program->Running()) return nullptr;
  return program;
}

}  // namespace platform::posix
