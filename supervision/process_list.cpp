#include "process_list.h"

#include "owned_handle.h"

namespace supervision {

const char kIdleProcessName[] = "System Idle Process";

namespace {

using TableHandle = OwnedHandle<platform::ProcessTable, &platform::ProcessTable::Close>;

std::string NameOf(platform::ProcessTable& table, platform::ProcessRecord& record) {
  if (record.pid == 0) return kIdleProcessName;
  TableHandle process(table, table.OpenProcess(record));
  if (process.Get() == nullptr) return record.exeFile;
  std::string path;
  if (!table.QueryImagePath(process.Get(), path)) path.clear();
  return path;
}

}  // namespace

void BuildProcessList(platform::ProcessTable& table, ProcessList& list) {
  TableHandle snapshot(table, table.OpenSnapshot());
  if (snapshot.Get() == nullptr) return;
  platform::ProcessRecord record;
  for (bool more = table.FirstProcess(snapshot.Get(), record); more;
       more = table.NextProcess(snapshot.Get(), record)) {
    list.push_back(ProcessItem{NameOf(table, record), record.pid});
  }
}

}  // namespace supervision
