// A process table scripted by the test. Every snapshot it hands out is
// counted while it lives, so one that is never released shows in the count
// (and to the sanitizers).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
  bool replaced = false;  // the file was replaced on disk since it started
  bool gone = false;      // ended between the walk and the path read
};

class FakeProcessTable : public platform::ProcessTable {
 public:
  std::vector<FakeProcess> processes;
  bool snapshotFails = false;
  // Called with the name of each call ("TakeSnapshot", "Next",
  // "ReadImagePath") before it runs; may throw to fail it.
  std::function<void(const std::string& call)> fault;

  int openHandles = 0;  // snapshots alive
  int snapshotsTaken = 0;
  std::vector<std::uint32_t> opened;  // pids whose path was asked for, in order

  std::unique_ptr<platform::ProcessSnapshot> TakeSnapshot() override {
    Check("TakeSnapshot");
    if (snapshotFails) return nullptr;
    ++snapshotsTaken;
    return std::make_unique<Snapshot>(*this);
  }

 private:
  class Snapshot final : public platform::ProcessSnapshot {
   public:
    explicit Snapshot(FakeProcessTable& table) : table_(table) { ++table_.openHandles; }
    ~Snapshot() override { --table_.openHandles; }

    bool Next(platform::ProcessRecord& record) override {
      table_.Check("Next");
      if (cursor_ >= table_.processes.size()) return false;
      record.pid = table_.processes[cursor_].pid;
      record.exeFile = table_.processes[cursor_].exeFile;
      ++cursor_;
      return true;
    }
    platform::ImagePath ReadImagePath(platform::ProcessRecord& record) override {
      table_.Check("ReadImagePath");
      table_.opened.push_back(record.pid);
      const FakeProcess& process = table_.processes.at(cursor_ - 1);
      using Outcome = platform::ImagePath::Outcome;
      if (process.gone) return {Outcome::Gone, {}, false};
      if (!process.openable) return {Outcome::NotOpened, {}, false};
      if (!process.path) return {Outcome::Unreadable, {}, false};
      return {Outcome::Read, *process.path, process.replaced};
    }

   private:
    FakeProcessTable& table_;
    std::size_t cursor_ = 0;
  };

  void Check(const std::string& call) {
    if (fault) fault(call);
  }
};

// A process listed under its full Windows path, opened and read normally.
inline FakeProcess Running(std::uint32_t pid, const std::string& path) {
  return FakeProcess{pid, path.substr(path.find_last_of('\\') + 1), path, true, false, false};
}

}  // namespace fakes
