#include "process_index.h"

namespace supervision {

ProcessIndex::ProcessIndex(const ProcessList& processes, const CommandLineRules& rules)
    : processes_(processes), rules_(rules) {
  fullKeys_.reserve(processes.size());
  for (const ProcessItem& item : processes) fullKeys_.insert(rules_.NameKey(item.name));
}

const std::unordered_set<std::string>& ProcessIndex::FileNameKeys() {
  if (!fileNameKeys_) {
    fileNameKeys_.emplace();
    fileNameKeys_->reserve(processes_.size());
    for (const ProcessItem& item : processes_) {
      fileNameKeys_->insert(rules_.NameKey(rules_.FileNamePart(item.name)));
    }
  }
  return *fileNameKeys_;
}

bool ProcessIndex::Contains(const ProgramRef& program) {
  if (fullKeys_.count(program.commandLineKey) != 0) return true;
  if (program.token.empty()) return false;
  return program.hasDirectory ? fullKeys_.count(program.matchKey) != 0
                              : FileNameKeys().count(program.matchKey) != 0;
}

}  // namespace supervision
