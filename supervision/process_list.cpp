#include "process_list.h"

namespace supervision {

const char kIdleProcessName[] = "System Idle Process";

namespace {

// Closes a process-table handle when the scope ends.
class TableHandle {
 public:
  TableHandle(platform::ProcessTable& table, platform::ProcessTable::Handle handle)
      : table_(table), handle_(handle) {}
  ~TableHandle() {
    if (handle_ != nullptr) table_.Close(handle_);
  }
  TableHandle(const TableHandle&) = delete;
  TableHandle& operator=(const TableHandle&) = delete;
  platform::ProcessTable::Handle Get() const { return handle_; }

 private:
  platform::ProcessTable& table_;
  platform::ProcessTable::Handle handle_;
};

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
