#include "platform/win32/follow/launch_adoption.h"

namespace platform::win32 {

Adoption AdoptionOf(const LaunchRecord& record, const RecordedLaunchNow& now) {
  if (!record.handedOver) return now.firstRuns ? Adoption::FollowFirstProcess : Adoption::None;
  // A job that opens is the truth: what is not in it is not the launch's.
  if (now.jobOpened) return now.jobHoldsProcesses ? Adoption::WhileJobHolds : Adoption::None;
  return now.recordedRunning > 0 ? Adoption::WhileRecordedRun : Adoption::None;
}

}  // namespace platform::win32
