// The process table against real processes: ToolHelp walk, OpenProcess and
// PSAPI's path query, including how the bindings are made.
#include "platform/win32/processes/toolhelp_process_table.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "platform/text.h"
#include "support.h"

namespace {

using platform::ProcessRecord;
using platform::win32::ProcessTableLibraries;
using platform::win32::WinProcessTable;

struct Listed {
  std::string exeFile;
  std::string path;  // empty when the process could not be opened or read
};

// Every process of one snapshot by identifier, with its path where readable.
std::map<DWORD, Listed> Snapshot(WinProcessTable& table) {
  std::map<DWORD, Listed> listed;
  const auto snapshot = table.TakeSnapshot();
  if (snapshot == nullptr) return listed;
  ProcessRecord record;
  while (snapshot->Next(record)) {
    Listed item{record.exeFile, {}};
    const platform::ImagePath path = snapshot->ReadImagePath(record);
    if (path.outcome == platform::ImagePath::Outcome::Read) item.path = path.text;
    listed[record.pid] = item;
  }
  return listed;
}

bool PsapiLoaded() { return ::GetModuleHandleA("psapi.dll") != nullptr; }

// Paths are read from the other process's memory; where this Wine cannot do
// that the case is skipped, with the reason, instead of failing on the host.
bool PathsReadable(wintest::T& t) {
  if (wintest::ProcessMemoryReadable()) return true;
  t.Skip("this Wine cannot read process memory (32-bit code under emulation?)");
  return false;
}

void OwnProcessListedWithFullPath(wintest::T& t) {
  WinProcessTable table;
  const auto listed = Snapshot(table);
  const auto own = listed.find(::GetCurrentProcessId());
  if (!CHECK(own != listed.end())) return;
  const std::string path = wintest::OwnPath();
  CHECK(wintest::SameText(own->second.exeFile, platform::FileNameAfter(path, "\\")));
  if (!PathsReadable(t)) return;
  CHECK(wintest::SameText(own->second.path, path));
  CHECK(own->second.path.size() > 3 && own->second.path.substr(1, 2) == ":\\");
}

// Each helper says when it runs: a process that is still starting may be
// missing from a snapshot, and under emulation starting takes a while.
void TwoInstancesGiveTwoItemsWithOnePath(wintest::T& t) {
  wintest::TempDir dir;
  const std::string helper = wintest::HelperPath();
  const std::string waitCommand = wintest::Quoted(helper) + " wait ";
  wintest::Child first(waitCommand + wintest::Quoted(dir.File("first")));
  wintest::Child second(waitCommand + wintest::Quoted(dir.File("second")));
  if (!CHECK(first.Started() && second.Started())) return;
  CHECK(wintest::WaitForFile(dir.File("first"), 600));
  CHECK(wintest::WaitForFile(dir.File("second"), 600));
  if (!PathsReadable(t)) return;
  WinProcessTable table;
  const auto listed = Snapshot(table);
  for (const DWORD pid : {first.Pid(), second.Pid()}) {
    const auto item = listed.find(pid);
    if (CHECK(item != listed.end())) CHECK(wintest::SameText(item->second.path, helper));
  }
}

// This process's own record, as a snapshot's walk would give it.
ProcessRecord Own() {
  ProcessRecord own;
  own.pid = ::GetCurrentProcessId();
  return own;
}

// Without the kernel's image name.
const ProcessTableLibraries kPsapiOnly{"kernel32.dll", "PSAPI.dll", "vessik-no-such-module.dll"};

// The kernel's image name answers first; PSAPI is loaded only for a query
// that needs it.
void PsapiLoadedOnlyWhenTheKernelNameFails(wintest::T& t) {
  using Outcome = platform::ImagePath::Outcome;
  CHECK(!PsapiLoaded());
  ProcessRecord own = Own();
  WinProcessTable table;
  const auto snapshot = table.TakeSnapshot();
  if (!CHECK(snapshot != nullptr)) return;
  const platform::ImagePath byKernel = snapshot->ReadImagePath(own);
  CHECK(byKernel.outcome == Outcome::Read);
  CHECK(wintest::SameText(byKernel.text, wintest::OwnPath()));
  CHECK(!PsapiLoaded());
  WinProcessTable psapiTable(kPsapiOnly);
  const auto psapiSnapshot = psapiTable.TakeSnapshot();
  if (!CHECK(psapiSnapshot != nullptr)) return;
  const platform::ImagePath byPsapi = psapiSnapshot->ReadImagePath(own);
  CHECK(PsapiLoaded());
  CHECK(byPsapi.outcome != Outcome::NotOpened);
  if (PathsReadable(t)) CHECK(byPsapi.outcome == Outcome::Read);
}

// A library that cannot be loaded fails the query, and the next query loads
// it again: here it appears between the two (a copy of a small library that
// forwards GetModuleFileNameExA to the system's).
void FailedPsapiLoadIsTriedAgain(wintest::T& t) {
  wintest::TempDir dir;
  const std::string late = dir.File("late_psapi.dll");
  WinProcessTable table(ProcessTableLibraries{"kernel32.dll", late, "vessik-no-such-module.dll"});
  const auto snapshot = table.TakeSnapshot();
  if (!CHECK(snapshot != nullptr)) return;
  ProcessRecord own = Own();
  using Outcome = platform::ImagePath::Outcome;
  CHECK(snapshot->ReadImagePath(own).outcome == Outcome::Unreadable);
  CHECK(snapshot->ReadImagePath(own).outcome == Outcome::Unreadable);
  const std::string forwarder = wintest::OwnFolder() + "\\vessik_late_psapi.dll";
  CHECK(::CopyFileA(forwarder.c_str(), late.c_str(), TRUE));
  const platform::ImagePath path = snapshot->ReadImagePath(own);
  CHECK(::GetModuleHandleA("late_psapi.dll") != nullptr);
  if (!PathsReadable(t)) return;
  CHECK(path.outcome == Outcome::Read);
  CHECK(wintest::SameText(path.text, wintest::OwnPath()));
}

// ToolHelp counts as available only when its module is loaded and exports
// CreateToolhelp32Snapshot; otherwise no snapshot is taken.
void NoSnapshotWithoutToolhelp(wintest::T& t) {
  for (const char* module : {"vessik-no-such-module.dll", "user32.dll"}) {
    WinProcessTable table(ProcessTableLibraries{module, "PSAPI.dll", "kernel32.dll"});
    CHECK(table.TakeSnapshot() == nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(
      argc, argv,
      // First: it needs a process in which nothing has loaded PSAPI yet.
      {{"psapi_loaded_only_when_the_kernel_name_fails", PsapiLoadedOnlyWhenTheKernelNameFails},
       {"own_process_listed_with_full_path", OwnProcessListedWithFullPath},
       {"two_instances_give_two_items_with_one_path", TwoInstancesGiveTwoItemsWithOnePath},
       {"failed_psapi_load_is_tried_again", FailedPsapiLoadIsTriedAgain},
       {"no_snapshot_without_toolhelp", NoSnapshotWithoutToolhelp}});
}
