#include "process_list.h"

namespace supervision {

const char kIdleProcessName[] = "System Idle Process";

namespace {

std::string NameOf(platform::ProcessSnapshot& snapshot, platform::ProcessRecord& record) {
  if (record.pid == 0) return kIdleProcessName;
  platform::ImagePath path = snapshot.ReadImagePath(record);
  switch (path.outcome) {
    case platform::ImagePath::Outcome::NotOpened: return record.exeFile;
    case platform::ImagePath::Outcome::Unreadable: return std::string();
    case platform::ImagePath::Outcome::Read: break;
  }
  return std::move(path.text);
}

}  // namespace

void BuildProcessList(platform::ProcessTable& table, ProcessList& list) {
  const std::unique_ptr<platform::ProcessSnapshot> snapshot = table.TakeSnapshot();
  if (!snapshot) return;
  platform::ProcessRecord record;
  while (snapshot->Next(record)) list.push_back(ProcessItem{NameOf(*snapshot, record), record.pid});
}

}  // namespace supervision
