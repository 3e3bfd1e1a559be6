#include "process_index.h"

#include "platform/name_key.h"

namespace supervision {

ProcessIndex::ProcessIndex(const ProcessList& processes, const platform::PathStyle& style)
    : processes_(processes), style_(style) {
  fullKeys_.reserve(processes.size());
  for (const ProcessItem& item : processes) fullKeys_.insert(platform::NameKey(item.name));
}

const std::unordered_set<std::string>& ProcessIndex::FileNameKeys() {
  if (!fileNameKeys_) {
    fileNameKeys_.emplace();
    fileNameKeys_->reserve(processes_.size());
    for (const ProcessItem& item : processes_) {
      fileNameKeys_->insert(platform::NameKey(FileNamePart(item.name, style_)));
    }
  }
  return *fileNameKeys_;
}

bool ProcessIndex::Contains(const ProgramRef& program) {
  if (fullKeys_.count(platform::NameKey(program.commandLine)) != 0) return true;
  if (program.token.empty()) return false;
  const std::string key = platform::NameKey(program.matchName);
  return program.hasDirectory ? fullKeys_.count(key) != 0 : FileNameKeys().count(key) != 0;
}

}  // namespace supervision
