// A process table scripted by the test. Handles are heap cells, so a handle
// closed twice or never is caught by the sanitizers as well as by the count.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_table.h"

namespace fakes {

struct FakeProcess {
  std::uint32_t pid = 0;
  std::string exeFile;
  std::optional<std::string> path;  // nullopt: the path cannot be read
  bool openable = true;
};

class FakeProcessTable : public platform::ProcessTable {
 public:
  std::vector<FakeProcess> processes;
  bool snapshotFails = false;
  // Called with the name of each call before it runs; may throw to fail it.
  std::function<void(const std::string& call)> fault;

  int openHandles = 0;
  int snapshotsTaken = 0;
  std::vector<std::uint32_t> opened;  // pids, in the order they were opened

  Handle OpenSnapshot() override {
    Check("OpenSnapshot");
    if (snapshotFails) return nullptr;
    ++snapshotsTaken;
    cursor_ = 0;
    return NewHandle();
  }
  bool FirstProcess(Handle, platform::ProcessRecord& record) override {
    Check("FirstProcess");
    cursor_ = 0;
    return Fill(record);
  }
  bool NextProcess(Handle, platform::ProcessRecord& record) override {
    Check("NextProcess");
    return Fill(record);
  }
  Handle OpenProcess(platform::ProcessRecord& record) override {
    Check("OpenProcess");
    opened.push_back(record.pid);
    return Current().openable ? NewHandle() : nullptr;
  }
  bool QueryImagePath(Handle, std::string& path) override {
    Check("QueryImagePath");
    if (!Current().path) return false;
    path = *Current().path;
    return true;
  }
  void Close(Handle handle) override {
    delete static_cast<int*>(handle);
    --openHandles;
  }

 private:
  void Check(const std::string& call) {
    if (fault) fault(call);
  }
  Handle NewHandle() {
    ++openHandles;
    return new int(0);
  }
  bool Fill(platform::ProcessRecord& record) {
    if (cursor_ >= processes.size()) return false;
    record.pid = processes[cursor_].pid;
    record.exeFile = processes[cursor_].exeFile;
    ++cursor_;
    return true;
  }
  const FakeProcess& Current() const { return processes.at(cursor_ - 1); }

  std::size_t cursor_ = 0;
};

// A process listed under its full Windows path, opened and read normally.
inline FakeProcess Running(std::uint32_t pid, const std::string& path) {
  return FakeProcess{pid, path.substr(path.find_last_of('\\') + 1), path, true};
}

}  // namespace fakes
