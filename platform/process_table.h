// The running-process table: a snapshot of every process on the machine, and
// the full path of each one's main executable. Implemented once per OS; tests
// supply a fake that can fail any call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// One process as the snapshot reports it.
struct ProcessRecord {
  std::uint32_t pid = 0;
  // The executable's file name as the snapshot gives it (no directory). A
  // binding may leave it empty until the process cannot be opened (see
  // ImagePath::Outcome::NotOpened).
  std::string exeFile;
};

// What asking for a process's executable path gave.
struct ImagePath {
  enum class Outcome {
    NotOpened,   // access refused (or gone, where that cannot be told apart);
                 // the record's exeFile is complete
    Unreadable,  // opened, but the path could not be read
    Read,        // `text` holds the path
    Gone,        // the process ended after the walk saw it
  };
  Outcome outcome = Outcome::NotOpened;
  std::string text;
  // The file was replaced on disk while the process runs: `text` is the path
  // it was started from, which now names another file.
  bool replaced = false;
};

// One walk over the processes. Its destructor closes whatever the walk opened.
class ProcessSnapshot {
 public:
  virtual ~ProcessSnapshot() = default;
  // Fills `record` with the next process, the first one on the first call;
  // false when there are no more (or the walk fails).
  virtual bool Next(ProcessRecord& record) = 0;
  // Opens the process `record` names (the one Next gave last), reads the full
  // path of its main executable and closes the process again. On NotOpened
  // the binding completes record.exeFile if it had left it empty.
  virtual ImagePath ReadImagePath(ProcessRecord& record) = 0;
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // A snapshot of all processes, or nullptr when none can be taken.
  virtual std::unique_ptr<ProcessSnapshot> TakeSnapshot() = 0;
};

}  // namespace platform
