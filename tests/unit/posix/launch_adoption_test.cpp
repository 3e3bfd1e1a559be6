// What a restarted service takes over: only each entry's recorded current
// launch, and only while what runs matches the record by start time. Real
// processes stand for first processes and keepers; the cgroups are a tree
// laid out in a folder of the test's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "fakes/fake_event_log.h"
#include "platform/posix/console/logind_console.h"
#include "posix/posix_test_support.h"

namespace {

using platform::LaunchEnd;
using platform::posix::LaunchRecord;
using platform::posix::LaunchRecords;
using platform::posix::MarkOf;
using platform::posix::ProcessMark;
using posix_test::Child;
using posix_test::TempDir;
using posix_test::EndsWithin;
using Mode = LaunchRecord::Mode;

// A service's world: its launch records, a cgroup tree, and the console
// binding that reads both with the machine's real /proc.
struct World {
  TempDir records, cgroups;
  fakes::FakeEventLog log;
  LaunchRecords written{records.File("launches")};
  platform::posix::LogindConsole console{
      log, "vessik",
      {"/nonexistent-runtime", cgroups.Path(), "/proc", "/nonexistent-systemd", records.File("launches")}};

  World() { cgroups.Write("cgroup.controllers", ""); }

  // A cgroup of the entry's holding `procs`; its record's path and inode.
  LaunchRecord Cgroup(const std::string& unit, const std::string& procs) const {
    ::mkdir(cgroups.File(unit).c_str(), 0755);
    cgroups.Write(unit + "/cgroup.events", procs.empty() ? "populated 0\n" : "populated 1\n");
    cgroups.Write(unit + "/cgroup.procs", procs);
    struct stat folder {};
    ::stat(cgroups.File(unit).c_str(), &folder);
    LaunchRecord record;
    record.mode = Mode::Cgroup;
    record.cgroup = "/" + unit;
    record.cgroupId = folder.st_ino;
    return record;
  }
};

struct Processes {
  Child first{"/bin/sleep", {"sleep", "60"}};
  Child keeper{"/bin/sleep", {"sleep", "60"}};
  Child helper{"/bin/sleep", {"sleep", "60"}};
  ProcessMark ended;  // a process that has ended and been reaped
  Processes() {
    Child gone("/bin/sleep", {"sleep", "60"});
    ended = MarkOf("/proc", gone.Pid());
    gone.Stop();
  }
  ProcessMark Mark(const Child& child) const { return MarkOf("/proc", child.Pid()); }
};

ProcessMark Later(ProcessMark mark) {
  ++mark.startTime;
  return mark;
}

struct AdoptionCase {
  const char* name;
  // Writes the entry "Panel"'s record, if any, and the cgroups around it.
  std::function<void(World&, const Processes&)> lay;
  bool adopted;
};

const AdoptionCase kCases[] = {
    {"no record", [](World& w, const Processes&) { w.Cgroup("vessik-Panel-1.scope", "1\n"); }, false},
    {"cgroup, its first process runs as recorded",
     [](World& w, const Processes& p) {
       LaunchRecord r = w.Cgroup("vessik-Panel-1.scope", "1\n");
       r.first = p.Mark(p.first);
       w.written.Write("Panel", r);
     },
     true},
    {"cgroup, a stale record: another start time",
     [](World& w, const Processes& p) {
       LaunchRecord r = w.Cgroup("vessik-Panel-1.scope", "1\n");
       r.first = Later(p.Mark(p.first));
       w.written.Write("Panel", r);
     },
     false},
    {"cgroup of a crashed launch whose helper runs",
     [](World& w, const Processes& p) {
       LaunchRecord r = w.Cgroup("vessik-Panel-1.scope", "1\n");
       r.first = p.ended;
       w.written.Write("Panel", r);
       w.Cgroup("vessik-Panel-2.scope", "2\n");  // an earlier launch's, never recorded now
     },
     false},
    {"cgroup, handed over, something of it runs",
     [](World& w, const Processes& p) {
       LaunchRecord r = w.Cgroup("vessik-Panel-1.scope", "1\n");
       r.first = p.ended;
       r.handedOver = true;
       w.written.Write("Panel", r);
     },
     true},
    {"cgroup, handed over, nothing runs",
     [](World& w, const Processes& p) {
       LaunchRecord r = w.Cgroup("vessik-Panel-1.scope", "");
       r.first = p.ended;
       r.handedOver = true;
       w.written.Write("Panel", r);
     },
     false},
    {"cgroup made again since the record",
     [](World& w, const Processes& p) {
       LaunchRecord r = w.Cgroup("vessik-Panel-1.scope", "1\n");
       r.first = p.Mark(p.first);
       ++r.cgroupId;
       w.written.Write("Panel", r);
     },
     false},
    {"cgroup of another entry",
     [](World& w, const Processes& p) {
       LaunchRecord r = w.Cgroup("vessik-Clock-1.scope", "1\n");
       r.first = p.Mark(p.first);
       w.written.Write("Panel", r);
     },
     false},
    {"keeper and first process run as recorded",
     [](World& w, const Processes& p) {
       LaunchRecord r;
       r.keeper = p.Mark(p.keeper);
       r.first = p.Mark(p.first);
       w.written.Write("Panel", r);
     },
     true},
    {"keeper runs, its first process gone: handed over",
     [](World& w, const Processes& p) {
       LaunchRecord r;
       r.keeper = p.Mark(p.keeper);
       r.first = p.ended;
       w.written.Write("Panel", r);
     },
     true},
    {"keeper, a stale record: another start time",
     [](World& w, const Processes& p) {
       LaunchRecord r;
       r.keeper = Later(p.Mark(p.keeper));
       r.first = p.Mark(p.first);
       w.written.Write("Panel", r);
     },
     false},
    {"keeper gone",
     [](World& w, const Processes& p) {
       LaunchRecord r;
       r.keeper = p.ended;
       r.handedOver = true;
       w.written.Write("Panel", r);
     },
     false},
};

TEST(LaunchAdoptionTest, OnlyTheRecordedLaunchThatRunsAsRecordedIsTakenOver) {
  const Processes processes;
  for (const AdoptionCase& c : kCases) {
    World world;
    c.lay(world, processes);
    const auto found = world.console.FindStarted("Panel");
    EXPECT_EQ(found != nullptr, c.adopted) << c.name;
  }
}

// Taken over while its first process runs, a launch in a cgroup is followed
// by that process: once it ends (how cannot be learnt across a restart), the
// launch ends as after a crash, whatever the cgroup still holds; the record
// and the cgroup are left as they were.
TEST(LaunchAdoptionTest, ACgroupLaunchTakenOverEndsWithItsFirstProcess) {
  Processes processes;
  World world;
  LaunchRecord record = world.Cgroup("vessik-Panel-1.scope", "1\n2\n");
  record.first = processes.Mark(processes.first);
  world.written.Write("Panel", record);
  const auto found = world.console.FindStarted("Panel");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->FirstPid(), static_cast<std::uint32_t>(processes.first.Pid()));
  processes.first.Stop();
  ASSERT_TRUE(EndsWithin(*found, std::chrono::seconds(5)));
  EXPECT_EQ(found->End().how, LaunchEnd::How::Unknown);
  EXPECT_EQ(found->End().leftBehind, 2u);
  EXPECT_EQ(world.written.Read("Panel"), record) << "finding changes nothing";
  EXPECT_TRUE(std::filesystem::exists(world.cgroups.File("vessik-Panel-1.scope")));
}

// Taken over while its first process runs, a keeper's launch is handed over
// when that process goes while the keeper runs on (a keeper exits on any
// other end), and ends with the keeper.
TEST(LaunchAdoptionTest, AKeepersLaunchTakenOverLivesWhileTheKeeperRuns) {
  Processes processes;
  World world;
  LaunchRecord record;
  record.keeper = processes.Mark(processes.keeper);
  record.first = processes.Mark(processes.first);
  world.written.Write("Panel", record);
  const auto found = world.console.FindStarted("Panel");
  ASSERT_TRUE(found);
  processes.first.Stop();
  EXPECT_TRUE(found->Running());
  processes.keeper.Stop();
  ASSERT_TRUE(EndsWithin(*found, std::chrono::seconds(5)));
  EXPECT_EQ(found->End().how, LaunchEnd::How::Exited);
  EXPECT_EQ(found->End().code, 0u);
  EXPECT_EQ(world.written.Read("Panel"), record) << "finding changes nothing";
}

}  // namespace
