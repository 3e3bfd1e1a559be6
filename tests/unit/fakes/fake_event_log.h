// An event log in memory: "source|text" per entry, in order, and the kind
// (message id) each entry was written with.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/event_log.h"

namespace fakes {

class FakeEventLog : public platform::EventLog {
 public:
  void ReportError(const std::string& source, const std::string& text) override {
    ReportEntry(source, text, {});
  }
  void ReportEntry(const std::string& source, const std::string& text,
                   const platform::EventFields& fields) override {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(source + "|" + text);
    messageIds_.push_back(fields.messageId);
  }
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }
  // The message id of each entry; empty for one written without.
  std::vector<std::string> MessageIds() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messageIds_;
  }
  // The entries written with message id `messageId`, in order.
  std::vector<std::string> EntriesWithId(const std::string& messageId) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (messageIds_[i] == messageId) kept.push_back(entries_[i]);
    }
    return kept;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
  std::vector<std::string> messageIds_;
};

}  // namespace fakes
