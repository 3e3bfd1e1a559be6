// The running-process table: a snapshot of every process on the machine, the
// ability to open one and to read the full path of its main executable.
// Implemented once per OS; tests supply a fake that can fail any call.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// One process as the snapshot reports it.
struct ProcessRecord {
  std::uint32_t pid = 0;
  // The executable's file name as the snapshot gives it (no directory). A
  // binding may leave it empty until OpenProcess fails (see there).
  std::string exeFile;
};

class ProcessTable {
 public:
  // Opaque OS handle; nullptr means "none". Every non-null handle returned
  // here must be given back to Close exactly once.
  using Handle = void*;

  virtual ~ProcessTable() = default;

  // A snapshot of all processes, or nullptr when none can be taken.
  virtual Handle OpenSnapshot() = 0;
  // Fill `record` with the first / next process of the snapshot; false when
  // there are no more (or the walk fails).
  virtual bool FirstProcess(Handle snapshot, ProcessRecord& record) = 0;
  virtual bool NextProcess(Handle snapshot, ProcessRecord& record) = 0;
  // Open the process for reading its executable path; nullptr when it cannot
  // be opened (access refused, gone). On failure the binding completes
  // record.exeFile if it had left it empty.
  virtual Handle OpenProcess(ProcessRecord& record) = 0;
  // The full path of the opened process's main executable; false when it
  // cannot be read. At most 260 bytes are ever read.
  virtual bool QueryImagePath(Handle process, std::string& path) = 0;
  virtual void Close(Handle handle) = 0;
};

}  // namespace platform
