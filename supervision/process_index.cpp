#include "process_index.h"

namespace supervision {

ProcessIndex::ProcessIndex(const ProcessList& processes, const CommandLineRules& rules)
    : processes_(processes), rules_(rules) {
  byFullKey_.reserve(processes.size());
  for (const ProcessItem& item : processes) byFullKey_.emplace(rules_.NameKey(item.name), &item);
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

bool ProcessIndex::Runs(const ProgramRef& program, platform::ProgramFiles& files) {
  if (program.commandLine.empty()) return byFullKey_.count(program.commandLineKey) != 0;
  if (program.token.empty()) return false;
  if (!program.hasDirectory && FileNameKeys().count(program.matchKey) != 0) return true;
  if (program.candidates.empty()) return false;
  return RunsFile(files.Resolve(program.candidates), files);
}

// Only processes whose name already matches are asked about, so the file
// system is touched a few times per entry, not once per process.
bool ProcessIndex::RunsFile(const platform::ResolvedProgram& file,
                            platform::ProgramFiles& files) const {
  if (file.path.empty()) return false;
  const auto [first, last] = byFullKey_.equal_range(rules_.NameKey(file.path));
  for (auto it = first; it != last; ++it) {
    if (it->second->replaced || files.RunsFile(it->second->pid, file)) return true;
  }
  return false;
}

}  // namespace supervision
