// The job object of one launch of a watch entry: what the service started,
// and everything that started in turn, counted by the system. And the
// processes of a launch, by id and creation time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/base/handles.h"
#include "platform/win32/follow/launch_record.h"
#include "platform/win32/follow/permanent_job.h"

namespace platform::win32 {

// Creates the launch's job `name`, permanent where the system allows
// (permanent_job.h), asked, changed and given processes by SYSTEM and
// Administrators only. A name already taken gives no job (`existed` set):
// a launch never shares a job, least of all one another user made.
NamedJob CreateLaunchJob(const std::string& name);

// Opens the launch's job for counting, ending its processes and making it
// temporary, if the service's accounts own it (a job another user made
// under that name is not the service's).
KernelHandle OpenLaunchJob(const std::string& name);

// The ids of the processes the job holds now (JobObjectBasicProcessIdList);
// empty when the job cannot be asked.
std::vector<DWORD> ProcessIdsIn(HANDLE job);

// The processes the job holds now (those that can still be asked for their
// creation time). A process `known` already lists by its id keeps its
// known creation time, so only new ids are opened: a check of a job whose
// processes have not changed makes one call.
std::vector<LaunchProcess> MembersOf(HANDLE job, const std::vector<LaunchProcess>& known = {});

// How many processes the job holds now; 0 when it cannot be asked.
DWORD ActiveProcesses(HANDLE job);

// The process's creation time; 0 when it cannot be asked.
std::uint64_t CreationTime(HANDLE process);

// The process `recorded` names, opened to wait on and ask its exit code,
// when it runs with the recorded creation time (an id alone may have been
// given to another process since); an invalid handle otherwise.
KernelHandle OpenRecordedProcess(const LaunchProcess& recorded);

// Whether the recorded process runs with its recorded creation time.
bool StillRuns(const LaunchProcess& recorded);

// Ends the process `recorded` names with `exitCode`, only while it runs
// with its recorded creation time: the handle that checks the time is the
// one that ends it, so an id given to another process since is never ended.
// True when it was told to end.
bool EndRecordedProcess(const LaunchProcess& recorded, UINT exitCode);

// Makes every recorded launch's job temporary, so that no name outlives the
// service (at /UNINSTALL and at the package's removal). The launches run
// on, and their records stay: a service installed again still adopts them.
void ReleaseRecordedJobs(const std::vector<LaunchRecord>& records);

}  // namespace platform::win32
