// What a restarted service adopts of an entry's recorded launch, over real
// processes: the first process still running, handed over with its job,
// handed over with its job's name gone, a crashed launch whose helper runs,
// a record that does not match what runs, and no record. And the records
// themselves: read back as written, and no launch where the file does not
// parse or is not a file.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "launch_scene.h"
#include "platform/win32/follow/launch_names.h"

using namespace launchtest;
using platform::LaunchEnd;

namespace {

enum class Before { FirstRuns, HandedOver, Crashed, StaleRecord, NoRecord };

struct Case {
  const char* name;
  Before before;
  bool forgetJobNames;  // the restarted service cannot open the job
  bool adopted;
};

// The launch as the first service leaves it when it stops; the pid of the
// process that keeps the launch alive (first process or helper).
DWORD Prepare(wintest::T& t, const Scene& scene, const Case& c) {
  if (c.before == Before::NoRecord) return 0;
  Service first(scene.records);
  const bool spawns = c.before == Before::HandedOver || c.before == Before::Crashed;
  const auto started = Start(t, first, scene, "Adopt", spawns ? (c.before == Before::Crashed ? "spawn 3" : "spawn 0") : "wait");
  if (!started) return 0;
  const DWORD pid = WaitForHelperPid(scene.dir.File("Adopt.pid"));
  const auto record = scene.Record("Adopt");
  if (!CHECK(record.has_value())) return pid;
  if (spawns) CHECK(Eventually([&] { return Ended(record->first.pid); }, 120));
  // The running service follows the hand-over and the helper; a crash it
  // never saw (it stopped first) it cannot tell from one after the restart.
  if (c.before == Before::HandedOver) CHECK(started->Running());
  if (c.before == Before::StaleRecord) {
    LaunchRecord stale = *record;
    stale.first.created += 1;
    LaunchRecords writer(scene.records, true, &wine_owner::ReadAsAdministrators);
    CHECK(writer.Prepare().empty());
    CHECK(writer.Write("Adopt", stale).empty());
  }
  return pid;
}

void RunCase(wintest::T& t, const Case& c) {
  std::printf("  %s\n", c.name);
  Scene scene;
  const DWORD pid = Prepare(t, scene, c);
  Service restarted(scene.records, c.forgetJobNames);
  const auto found = restarted.session.FindStarted("Adopt");
  CHECK_EQ(found != nullptr, c.adopted);
  CHECK_EQ(scene.Record("Adopt").has_value(), c.adopted);
  if (found != nullptr) {
    CHECK(found->Running());
    CHECK(found->Holds(pid));
    const std::vector<std::uint32_t> listed = found->Processes();
    CHECK(std::count(listed.begin(), listed.end(), pid) == 1);
    CHECK_EQ(found->FirstPid(), c.before == Before::FirstRuns ? pid : 0u);
    Terminate(pid, 5);
    CHECK(Eventually([&] { return !found->Running(); }, 60));
    if (c.before == Before::FirstRuns) {
      CHECK(found->End().how == LaunchEnd::How::Exited);
      CHECK_EQ(found->End().code, 5u);
    }
    CHECK(!scene.Record("Adopt").has_value());
  }
  if (pid != 0) Terminate(pid);
}

}  // namespace

void AdoptionTable(wintest::T& t) {
  const Case cases[] = {
      {"first process still runs", Before::FirstRuns, false, true},
      {"first process still runs, job name gone", Before::FirstRuns, true, true},
      {"handed over, job holds the helper", Before::HandedOver, false, true},
      {"handed over, job name gone, recorded helper runs", Before::HandedOver, true, true},
      {"crashed while the service was away, helper runs", Before::Crashed, false, false},
      {"record of another process (creation time differs)", Before::StaleRecord, false, false},
      {"no record", Before::NoRecord, false, false},
  };
  for (const Case& c : cases) RunCase(t, c);
}

// A record reads back as written; a file that does not parse, and a folder
// in a record's place, are no launch.
void RecordsReadBackOrAreNoLaunch(wintest::T& t) {
  Scene scene;
  LaunchRecords records(scene.records, true, &wine_owner::ReadAsAdministrators);
  CHECK(records.Prepare().empty());
  const LaunchRecord written{"SVessik-A%@1-00000000000000FF", 1, {42, 133}, true, {{42, 133}, {43, 134}}};
  CHECK(records.Write("A\\b", written).empty());
  CHECK(records.Read("A\\b") == std::optional<LaunchRecord>(written));
  CHECK(!records.Read("a\\b").has_value());
  CHECK_EQ(records.All().size(), std::size_t{1});
  wintest::WriteTextFile(scene.records + "\\" + platform::win32::LaunchRecordFileName("Torn"),
                         "vessik-launch 1\njob=x\nsession=1\n");
  CHECK(!records.Read("Torn").has_value());
  ::CreateDirectoryA((scene.records + "\\" + platform::win32::LaunchRecordFileName("Folder")).c_str(), nullptr);
  CHECK(!records.Read("Folder").has_value());
  CHECK_EQ(records.All().size(), std::size_t{1});
  records.Remove("A\\b", {42, 134});
  CHECK(records.Read("A\\b").has_value());
  records.Remove("A\\b", {42, 133});
  CHECK(!records.Read("A\\b").has_value());
}
