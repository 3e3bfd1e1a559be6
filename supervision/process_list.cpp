/*
 * Walks one snapshot of the process table and turns its records into items, taking each name from
 * the image path read through that same snapshot.
 */
#include "process_list.h"

#include <optional>

namespace supervision {

const char kIdleProcessName[] = "System Idle Process";

namespace {

// The item for the record; nullopt for a process that has ended since.
std::optional<ProcessItem> ItemOf(platform::ProcessSnapshot& snapshot, platform::ProcessRecord& record) {
  if (record.pid == 0) return ProcessItem{kIdleProcessName, 0, false};
  platform::ImagePath path = snapshot.ReadImagePath(record);
  switch (path.outcome) {
    case platform::ImagePath::Outcome::NotOpened: return ProcessItem{record.exeFile, record.pid, false};
    // The item is kept despite its empty name, because ProcessIndex matches an entry with an empty
    // command line to such processes.
    case platform::ImagePath::Outcome::Unreadable: return ProcessItem{std::string(), record.pid, false};
    case platform::ImagePath::Outcome::Gone: return std::nullopt;
    case platform::ImagePath::Outcome::Read: break;
  }
  return ProcessItem{std::move(path.text), record.pid, path.replaced};
}

}  // namespace

void BuildProcessList(platform::ProcessTable& table, ProcessList& list) {
  const std::unique_ptr<platform::ProcessSnapshot> snapshot = table.TakeSnapshot();
  if (!snapshot) return;
  platform::ProcessRecord record;
  // Next refills the one record at each step, so ItemOf copies what it keeps of exeFile.
  while (snapshot->Next(record)) {
    if (std::optional<ProcessItem> item = ItemOf(*snapshot, record)) list.push_back(std::move(*item));
  }
}

}  // namespace supervision
