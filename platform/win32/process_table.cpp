#include "platform/win32/process_table.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/proc_address.h"

namespace platform::win32 {

namespace {

// The ANSI record as 32-bit Windows lays it out; its size goes in dwSize.
static_assert(sizeof(void*) != 4 || sizeof(PROCESSENTRY32) == 296);

constexpr DWORD kPathBufferChars = MAX_PATH;  // 260

// LoadLibrary results below 32 are error codes on the oldest systems; treat
// them as failures the same way.
bool Loaded(HMODULE module) { return reinterpret_cast<std::uintptr_t>(module) >= 32; }

}  // namespace

WinProcessTable::WinProcessTable(ProcessTableLibraries libraries)
    : libraries_(std::move(libraries)) {}

bool WinProcessTable::ToolhelpAvailable() {
  if (!toolhelpLookedUp_) {
    toolhelpLookedUp_ = true;
    const HMODULE module = ::GetModuleHandleA(libraries_.toolhelpModule.c_str());
    createSnapshot_ = BindProc<SnapshotFn>(module, "CreateToolhelp32Snapshot");
    processFirst_ = BindProc<WalkFn>(module, "Process32First");
    processNext_ = BindProc<WalkFn>(module, "Process32Next");
  }
  return createSnapshot_ != nullptr;
}

ProcessTable::Handle WinProcessTable::OpenSnapshot() {
  if (!ToolhelpAvailable()) return nullptr;
  const HANDLE snapshot = createSnapshot_(TH32CS_SNAPPROCESS, 0);
  return snapshot == INVALID_HANDLE_VALUE ? nullptr : snapshot;
}

bool WinProcessTable::FirstProcess(Handle snapshot, ProcessRecord& record) {
  return Walk(processFirst_, snapshot, record);
}

bool WinProcessTable::NextProcess(Handle snapshot, ProcessRecord& record) {
  return Walk(processNext_, snapshot, record);
}

bool WinProcessTable::Walk(WalkFn walk, Handle snapshot, ProcessRecord& record) {
  if (walk == nullptr || snapshot == nullptr) return false;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  if (walk(snapshot, &entry) == FALSE) return false;
  record.pid = entry.th32ProcessID;
  // The name is meant to end in a zero byte, but never read past the field.
  record.exeFile.assign(entry.szExeFile, strnlen(entry.szExeFile, sizeof(entry.szExeFile)));
  return true;
}

ProcessTable::Handle WinProcessTable::OpenProcess(ProcessRecord& record) {
  return ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, record.pid);
}

WinProcessTable::ModuleFileNameFn WinProcessTable::ModuleFileName() {
  if (psapi_ == nullptr) {
    const HMODULE psapi = ::LoadLibraryA(libraries_.psapiLibrary.c_str());
    if (!Loaded(psapi)) return nullptr;  // not remembered: the next query loads again
    psapi_ = psapi;
    moduleFileName_ = BindProc<ModuleFileNameFn>(psapi_, "GetModuleFileNameExA");
  }
  return moduleFileName_;
}

// QueryFullProcessImageNameA (Vista and later), bound by name from kernel32.
WinProcessTable::ImageNameFn WinProcessTable::ImageName() {
  if (!imageNameLookedUp_) {
    imageNameLookedUp_ = true;
    imageName_ = BindProc<ImageNameFn>(::GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA");
  }
  return imageName_;
}

// GetModuleFileNameExA reads the path from the other process's memory, which
// a 32-bit process cannot do for a 64-bit one: such a program would be listed
// with an empty name, never seen running and started again on every tick.
// The system's own record of the image name answers for those.
bool WinProcessTable::QueryImagePath(Handle process, std::string& path) {
  const ModuleFileNameFn moduleFileName = ModuleFileName();
  if (moduleFileName == nullptr) return false;
  char buffer[kPathBufferChars] = {};
  if (moduleFileName(process, nullptr, buffer, kPathBufferChars) == 0) {
    const ImageNameFn imageName = ImageName();
    DWORD size = kPathBufferChars;
    std::memset(buffer, 0, sizeof(buffer));
    if (imageName == nullptr || imageName(process, 0, buffer, &size) == FALSE) return false;
  }
  path.assign(buffer, strnlen(buffer, sizeof(buffer)));
  return true;
}

void WinProcessTable::Close(Handle handle) {
  if (handle != nullptr) ::CloseHandle(handle);
}

}  // namespace platform::win32
