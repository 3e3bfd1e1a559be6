// An event log in memory: "source|text" per entry, in order.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/event_log.h"

namespace fakes {

class FakeEventLog : public platform::EventLog {
 public:
  void ReportError(const std::string& source, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(source + "|" + text);
  }
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace fakes
