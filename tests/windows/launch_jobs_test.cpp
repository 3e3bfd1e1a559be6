// A launch's own job, made permanent, and what a restarted service adopts
// of a recorded launch: a console session started afresh over the records
// of an earlier one stands in for the restarted service.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "launch_scene.h"
#include "platform/win32/follow/job_program.h"
#include "platform/win32/follow/permanent_job.h"

namespace {

using platform::LaunchEnd;
using platform::win32::KernelHandle;
using platform::win32::LaunchRecord;
using platform::win32::LaunchRecords;
using namespace launchtest;

// A launch's job keeps its name while nothing holds it, across a stop of
// the service, until its launch is seen to have ended; then the name goes.
void JobIsPermanentUntilItsLaunchEnds(wintest::T& t) {
  Scene scene;
  std::string job;
  DWORD pid = 0;
  {
    Service first(scene.records);
    const auto started = Start(t, first, scene, "Permanent", "wait");
    if (!started) return;
    pid = WaitForHelperPid(scene.dir.File("Permanent.pid"));
    const auto record = scene.Record("Permanent");
    if (!CHECK(record.has_value() && !record->job.empty())) return;
    job = record->job;
    const KernelHandle opened = platform::win32::OpenLaunchJob(job);
    const std::optional<bool> permanent = platform::win32::IsPermanentObject(opened.Get());
    std::printf("  NtQueryObject says permanent: %s\n", permanent ? (*permanent ? "yes" : "no") : "no answer");
    CHECK(started->Running());
  }
  // The service has stopped and its launch's program ends: the job is empty
  // and nobody holds it, and only permanence keeps its name. An ordinary
  // job in the same state, the control, loses its name.
  const std::string plainName = "Global\\" + job + "-plain";
  {
    const KernelHandle plain(::CreateJobObjectA(nullptr, plainName.c_str()));
    const wintest::Child control(wintest::Quoted(wintest::HelperPath()) + " wait");
    const KernelHandle process(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, control.Pid()));
    CHECK(::AssignProcessToJobObject(plain.Get(), process.Get()));
  }  // the control ends, and every handle to it and its job closes
  Terminate(pid, 3);
  CHECK(Eventually([&] { return !KernelHandle(::OpenJobObjectA(JOB_OBJECT_QUERY, FALSE, plainName.c_str())); }, 60));
  CHECK(JobNameExists(job));
  Service restarted(scene.records);
  CHECK(restarted.session.FindStarted("Permanent") == nullptr);
  CHECK(Eventually([&] { return !JobNameExists(job); }, 60));
  CHECK(!scene.Record("Permanent").has_value());
}

// The launch's own end: its record goes, its job's name with its last
// handle, and End says how it ended and what it left.
void EndedLaunchLeavesNoNameAndSaysHowItEnded(wintest::T& t) {
  struct Variant {
    const char* code;
    LaunchEnd::How how;
    std::uint32_t exitCode;
    std::uint32_t leftBehind;
  };
  for (const Variant v : {Variant{"3", LaunchEnd::How::Exited, 3, 1}, Variant{"0", LaunchEnd::How::Exited, 0, 0}}) {
    std::printf("  first process ends with %s\n", v.code);
    Scene scene;
    Service service(scene.records);
    const auto started = Start(t, service, scene, "Ends", std::string("spawn ") + v.code);
    if (!started) return;
    const DWORD helper = WaitForHelperPid(scene.dir.File("Ends.pid"));
    const auto record = scene.Record("Ends");
    if (!CHECK(record.has_value())) return;
    CHECK(Eventually([&] { return Ended(record->first.pid); }, 120));
    if (v.leftBehind == 0) {
      CHECK(started->Running());
      CHECK(scene.Record("Ends").has_value() && scene.Record("Ends")->handedOver);
      Terminate(helper);
    }
    CHECK(Eventually([&] { return !started->Running(); }, 60));
    const LaunchEnd end = started->End();
    CHECK(end.how == v.how);
    CHECK_EQ(end.code, v.exitCode);
    CHECK_EQ(end.leftBehind, v.leftBehind);
    CHECK(!scene.Record("Ends").has_value());
    Terminate(helper);
    CHECK(Eventually([&] { return !JobNameExists(record->job); }, 60));
  }
}

// /UNINSTALL's step: every recorded launch's job made temporary, while the
// launches run on and their records stay.
void ReleasedJobsLoseTheirNamesWithTheirHandles(wintest::T& t) {
  Scene scene;
  DWORD pid = 0;
  std::string job;
  {
    Service service(scene.records);
    const auto started = Start(t, service, scene, "Released", "wait");
    if (!started) return;
    pid = WaitForHelperPid(scene.dir.File("Released.pid"));
    job = scene.Record("Released").value_or(LaunchRecord{}).job;
    platform::win32::ReleaseRecordedJobs(LaunchRecords(scene.records, false, &wine_owner::ReadAsAdministrators).All());
    const KernelHandle opened = platform::win32::OpenLaunchJob(job);
    CHECK(platform::win32::IsPermanentObject(opened.Get()) != std::optional<bool>(true));
  }
  Terminate(pid);
  CHECK(Eventually([&] { return !JobNameExists(job); }, 60));
  CHECK(scene.Record("Released").has_value());
}

// EndAll ends the launch's whole job: the first process and the one it
// started; a process the launch did not start runs on.
void EndAllEndsTheWholeLaunchAndNothingElse(wintest::T& t) {
  Scene scene;
  Service service(scene.records);
  const wintest::Child outside(wintest::Quoted(wintest::HelperPath()) + " wait");
  const auto started = Start(t, service, scene, "Tree", "tree");
  if (!started || !CHECK(outside.Started())) return;
  const DWORD child = WaitForHelperPid(scene.dir.File("Tree.pid"));
  const DWORD first = started->FirstPid();
  if (!CHECK(child != 0 && first != 0)) return;
  CHECK(started->Holds(child));
  CHECK(!started->Holds(outside.Pid()));
  const std::vector<std::uint32_t> listed = started->Processes();
  CHECK(std::count(listed.begin(), listed.end(), first) == 1 && std::count(listed.begin(), listed.end(), child) == 1);
  CHECK(std::count(listed.begin(), listed.end(), outside.Pid()) == 0);
  CHECK(started->EndAll());
  CHECK(Eventually([&] { return Ended(first) && Ended(child); }, 60));
  CHECK(Eventually([&] { return !started->Running(); }, 60));
  CHECK(started->End().how == LaunchEnd::How::Exited && started->End().code != 0);
  CHECK(!Ended(outside.Pid()));
  CHECK(!scene.Record("Tree").has_value());
}

// Without a job, EndAll ends a recorded process only while its id and
// creation time both match: a recorded id now held by another process (a
// creation time that differs) is left alone.
void EndAllWithoutAJobEndsOnlyWhatTheRecordNames(wintest::T& t) {
  const std::string wait = wintest::Quoted(wintest::HelperPath()) + " wait";
  const wintest::Child recorded(wait);
  const wintest::Child reused(wait);
  const wintest::Child unrecorded(wait);
  if (!CHECK(recorded.Started() && reused.Started() && unrecorded.Started())) return;
  const auto createdOf = [](DWORD pid) {
    const KernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    return platform::win32::CreationTime(process.Get());
  };
  LaunchRecord record;
  record.first = {recorded.Pid(), createdOf(recorded.Pid())};
  record.processes = {record.first, {reused.Pid(), createdOf(reused.Pid()) + 1}};
  platform::win32::JobProgram launch("NoJob", KernelHandle(), KernelHandle(), record, nullptr);
  CHECK(launch.EndAll());
  // Both were told, if at all, before EndAll returned.
  CHECK(Eventually([&] { return Ended(recorded.Pid()); }, 60));
  CHECK(!Ended(reused.Pid()));
  CHECK(!Ended(unrecorded.Pid()));
}

}  // namespace

// launch_adoption_cases.cpp
void AdoptionTable(wintest::T& t);
void RecordsReadBackOrAreNoLaunch(wintest::T& t);

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"job_is_permanent_until_its_launch_ends", JobIsPermanentUntilItsLaunchEnds},
                            {"ended_launch_leaves_no_name_and_says_how_it_ended",
                             EndedLaunchLeavesNoNameAndSaysHowItEnded},
                            {"released_jobs_lose_their_names_with_their_handles",
                             ReleasedJobsLoseTheirNamesWithTheirHandles},
                            {"end_all_ends_the_whole_launch_and_nothing_else",
                             EndAllEndsTheWholeLaunchAndNothingElse},
                            {"end_all_without_a_job_ends_only_what_the_record_names",
                             EndAllWithoutAJobEndsOnlyWhatTheRecordNames},
                            {"adoption_table", AdoptionTable},
                            {"records_read_back_or_are_no_launch", RecordsReadBackOrAreNoLaunch}});
}
