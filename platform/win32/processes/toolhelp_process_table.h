// The process table over ToolHelp (bound by name from kernel32.dll), the
// kernel's image name (QueryFullProcessImageNameW, bound by name from
// kernel32.dll, in the ANSI code page without best-fit look-alikes) and,
// where that cannot be had, PSAPI's GetModuleFileNameExA (bound by name from
// PSAPI.dll, loaded on the first query that needs it). A path read here only
// finds the candidates of a match: ProgramFiles::RunsFile decides by the
// kernel's image and the file's identity, never by this text.
// One object per process; its bindings are made lazily on the thread that
// uses it, without a lock.
#pragma once

#include <windows.h>
// After <windows.h>, whose types it uses.
#include <tlhelp32.h>

#include <memory>
#include <string>

#include "platform/process_table.h"
#include "platform/win32/processes/process_image.h"

namespace platform::win32 {

// Where the bindings come from; tests name other modules to see what happens
// when a binding cannot be made.
struct ProcessTableLibraries {
  // An already loaded module that exports the ToolHelp functions; never loaded.
  std::string toolhelpModule = "kernel32.dll";
  // The library of GetModuleFileNameExA, loaded on the first path query
  // that needs it and never unloaded. A failed load is tried again on the
  // next query.
  std::string psapiLibrary = "PSAPI.dll";
  // An already loaded module that exports QueryFullProcessImageNameW.
  std::string imageNameModule = "kernel32.dll";
};

// Its snapshots use its bindings: they must not outlive it.
class WinProcessTable final : public ProcessTable {
 public:
  explicit WinProcessTable(ProcessTableLibraries libraries = {});

  std::unique_ptr<ProcessSnapshot> TakeSnapshot() override;

 private:
  class Snapshot;
  using SnapshotFn = HANDLE(WINAPI*)(DWORD flags, DWORD processId);
  using WalkFn = BOOL(WINAPI*)(HANDLE snapshot, PROCESSENTRY32* entry);
  using ModuleFileNameFn = DWORD(WINAPI*)(HANDLE process, HMODULE module, LPSTR name, DWORD size);

  bool ToolhelpAvailable();
  ImagePath ReadImagePath(DWORD pid);
  ModuleFileNameFn ModuleFileName();
  ImageNameFn ImageName();

  ProcessTableLibraries libraries_;
  bool toolhelpLookedUp_ = false;
  SnapshotFn createSnapshot_ = nullptr;
  WalkFn processFirst_ = nullptr;
  WalkFn processNext_ = nullptr;
  HMODULE psapi_ = nullptr;
  ModuleFileNameFn moduleFileName_ = nullptr;
  bool imageNameLookedUp_ = false;
  ImageNameFn imageName_ = nullptr;
};

}  // namespace platform::win32
