// Under Wine: what a check costs when every entry's launch runs (20 job
// objects asked for their process count) beside one that needs the process
// snapshot (ToolHelp walk with every path read), on the same prefix.
//   wine-run windows_check_cost.exe HELPER.exe [ROUNDS]
// HELPER is any program that waits when given "wait" (the tests' helper).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/follow/entry_job.h"
#include "platform/win32/follow/job_program.h"
#include "platform/win32/processes/toolhelp_process_table.h"
#include "supervision/process_list.h"

namespace {

using platform::win32::KernelHandle;

constexpr int kEntries = 20;

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A waiting helper in a job of its own.
std::unique_ptr<platform::win32::JobProgram> StartInJob(const std::string& helper, int index) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
  std::string name = "SVessik-bench-";
  name.append(std::to_string(index));
  KernelHandle job = std::move(platform::win32::CreateLaunchJob(name).job);
  // The bench needs no name that outlives it.
  platform::win32::MakeJobTemporary(job.Get());
  // Unlike the service's, these jobs end their helpers when the bench does.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  std::string commandLine = "\"";
  commandLine.append(helper).append("\" wait");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                       nullptr, nullptr, &startup, &created) == FALSE) {
    return nullptr;
  }
  const KernelHandle thread(created.hThread);
  KernelHandle process(created.hProcess);
  ::AssignProcessToJobObject(job.Get(), process.Get());
  ::ResumeThread(thread.Get());
  platform::win32::LaunchRecord record;
  record.job = name;
  record.first = {created.dwProcessId, platform::win32::CreationTime(process.Get())};
  // No records: the bench's launches are nobody's to find again.
  return std::make_unique<platform::win32::JobProgram>(name, std::move(job), std::move(process), std::move(record),
                                                       nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: windows_check_cost HELPER.exe [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
  std::vector<std::unique_ptr<platform::win32::JobProgram>> launches;
  for (int i = 0; i < kEntries; ++i) launches.push_back(StartInJob(argv[1], i));
  LARGE_INTEGER start, middle, end;
  int running = 0;
  std::size_t processes = 0;
  ::QueryPerformanceCounter(&start);
  for (int round = 0; round < rounds; ++round) {
    for (auto& launch : launches) running += launch && launch->Running() ? 1 : 0;
  }
  ::QueryPerformanceCounter(&middle);
  platform::win32::WinProcessTable table;
  for (int round = 0; round < rounds; ++round) {
    supervision::ProcessList list;
    supervision::BuildProcessList(table, list);
    processes = list.size();
  }
  ::QueryPerformanceCounter(&end);
  const double tracked = Seconds(start, middle) / rounds;
  const double snapshot = Seconds(middle, end) / rounds;
  std::printf("entries running by their jobs: %d of %d\n", running / rounds, kEntries);
  std::printf("check with every launch running: %.1f us\n", tracked * 1e6);
  std::printf("process snapshot of %zu processes: %.1f us\n", processes, snapshot * 1e6);
  std::printf("ratio: %.3f\n", tracked / snapshot);
  for (auto& launch : launches) launch.reset();
  return 0;
}
