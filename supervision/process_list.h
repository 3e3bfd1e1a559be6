// The running processes, one name each: the full path of the main executable
// where it can be read, in the order the system's snapshot reports them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process_table.h"

namespace supervision {

struct ProcessItem {
  std::string name;
  std::uint32_t pid = 0;
  // The program file was replaced on disk since the process started it.
  bool replaced = false;
};

// Unsorted, duplicates allowed; names may be empty.
using ProcessList = std::vector<ProcessItem>;

// The name given to process identifier 0, which is never opened.
extern const char kIdleProcessName[];

// Appends one item per process to `list`. Identifier 0 is "System Idle
// Process"; a process that cannot be opened keeps the snapshot's file name;
// one whose path cannot be read gets an empty name; one that ended after the
// walk saw it is left out; no snapshot, no items.
// The snapshot is closed also when an error (memory exhausted) ends the walk;
// the items appended before it stay and the error passes on.
void BuildProcessList(platform::ProcessTable& table, ProcessList& list);

}  // namespace supervision
