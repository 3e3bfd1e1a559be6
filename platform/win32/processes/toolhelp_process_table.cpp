#include "platform/win32/processes/toolhelp_process_table.h"

#include <cstdint>
#include <cstring>

#include "platform/limits.h"
#include "platform/win32/base/handles.h"
#include "platform/win32/base/proc_address.h"
#include "platform/win32/base/wide_text.h"

namespace platform::win32 {

namespace {

// The ANSI record as 32-bit Windows lays it out; its size goes in dwSize.
static_assert(sizeof(void*) != 4 || sizeof(PROCESSENTRY32) == 296);

constexpr DWORD kPathBufferChars = static_cast<DWORD>(kProcessNameBytes);

// LoadLibrary results below 32 are error codes on the oldest systems; treat
// them as failures the same way.
bool Loaded(HMODULE module) { return reinterpret_cast<std::uintptr_t>(module) >= 32; }

}  // namespace

// One ToolHelp snapshot, closed with the object.
class WinProcessTable::Snapshot final : public ProcessSnapshot {
 public:
  Snapshot(WinProcessTable& table, HANDLE snapshot) : table_(table), snapshot_(snapshot) {}

  bool Next(ProcessRecord& record) override {
    const WalkFn walk = first_ ? table_.processFirst_ : table_.processNext_;
    first_ = false;
    if (walk == nullptr) return false;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    if (walk(snapshot_.Get(), &entry) == FALSE) return false;
    record.pid = entry.th32ProcessID;
    // The name is meant to end in a zero byte, but never read past the field.
    record.exeFile.assign(entry.szExeFile, strnlen(entry.szExeFile, sizeof(entry.szExeFile)));
    return true;
  }

  // ToolHelp always gives the file name, so NotOpened needs nothing more.
  ImagePath ReadImagePath(ProcessRecord& record) override { return table_.ReadImagePath(record.pid); }

 private:
  WinProcessTable& table_;
  KernelHandle snapshot_;
  bool first_ = true;
};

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

std::unique_ptr<ProcessSnapshot> WinProcessTable::TakeSnapshot() {
  if (!ToolhelpAvailable()) return nullptr;
  const HANDLE snapshot = createSnapshot_(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE || snapshot == nullptr) return nullptr;
  return std::make_unique<Snapshot>(*this, snapshot);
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

// QueryFullProcessImageNameW (Vista and later), bound by name.
ImageNameFn WinProcessTable::ImageName() {
  if (!imageNameLookedUp_) {
    imageNameLookedUp_ = true;
    imageName_ = BindProc<ImageNameFn>(::GetModuleHandleA(libraries_.imageNameModule.c_str()),
                                       "QueryFullProcessImageNameW");
  }
  return imageName_;
}

// The kernel's record of the image name comes first: a process can rewrite
// the module path in its own memory, which GetModuleFileNameExA reads (and
// which a 32-bit process cannot read at all for a 64-bit one).
ImagePath WinProcessTable::ReadImagePath(DWORD pid) {
  const KernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process) return ImagePath{ImagePath::Outcome::NotOpened, {}, false};
  const std::wstring kernelPath = KernelImagePath(process.Get(), ImageName());
  if (!kernelPath.empty()) return ImagePath{ImagePath::Outcome::Read, AnsiFromWide(kernelPath), false};
  const ModuleFileNameFn moduleFileName = ModuleFileName();
  char buffer[kPathBufferChars] = {};
  if (moduleFileName == nullptr || moduleFileName(process.Get(), nullptr, buffer, kPathBufferChars) == 0) {
    return ImagePath{ImagePath::Outcome::Unreadable, {}, false};
  }
  return ImagePath{ImagePath::Outcome::Read, std::string(buffer, strnlen(buffer, sizeof(buffer))), false};
}

}  // namespace platform::win32
